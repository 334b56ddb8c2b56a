// fctool render's options: the fade worked out by hand, stereo and solo
// renders checked against the mono render, FLAC decoded with libFLAC's own decoder, passes, starts, standard input and
// output, and the refusals of bad options.
#include <gtest/gtest.h>

#include <FLAC/stream_decoder.h>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "fctool/SongRender.h"
#include "lib/SongFixtures.h"
#include "player/ModuleBuilder.h"
#include "tools/FctoolRunner.h"

using songfixtures::ConstantVoices;
using songfixtures::ExpectNotes;
using songfixtures::TwoEntries;
using testmodule::Bytes;
using testmodule::Module;

namespace {

// --------------------------------------------------- the fade by hand ---

TEST(FadeSample, ScalesByTheFramesAfterIt)
{
    // Inside a fade, remaining runs from frames - 1 down to 0, and the result is sample *
    // remaining / frames rounded to the nearest integer. Halves go away from zero on both signs: 3
    // * 1 / 2 gives 2 and -3 * 1 / 2 gives -2. The negative rows matter because remaining is
    // unsigned: multiplying a negative sample by it without a signed conversion would wrap to a
    // huge value.
    struct Case {
        int16_t sample;
        uint64_t remaining, frames;
        int16_t expected;
    } cases[] = {
        {1000, 4, 4, 1000},  // before the fade
        {1000, 3, 4, 750},
        {1000, 0, 4, 0},             // the last frame
        {3, 1, 2, 2},                // 1.5
        {-3, 1, 2, -2},              // -1.5
        {101, 2, 3, 67},             // 67.33
        {-32768, 440, 441, -32694},  // -32693.7
        {996, 220, 441, 497},        // 496.87
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FadeSample(c.sample, c.remaining, c.frames), c.expected)
            << c.sample << " " << c.remaining << "/" << c.frames;
    }
}

// --------------------------------------------------- the built program ---

using fctooltest::Result;

// Fixture for the tests that run the program. Render covers runs that must succeed and hands back
// bare samples; tests that need an exit code, an error text or a file header call Run or Shell
// themselves.
class FctoolRender : public fctooltest::FctoolRunner {
protected:
    // Renders with `options` to a raw file and returns its samples.
    std::vector<int16_t> Render(const std::string& module, const std::string& options)
    {
        // The .raw ending selects the format without a header, so the samples start at byte 0.
        // Each call uses this one name, which is why the file is removed before returning: a later
        // render that wrote nothing would otherwise be judged by old samples.
        const std::string out = dir + "/render.raw";
        Result r = Run("render " + module + " -o " + out + " " + options);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot stand in
        // a function that returns a vector. After a failed run the helper goes on with whatever
        // the file holds, so callers should check the size before they index.
        EXPECT_EQ(0, r.code) << options << ": " << r.err;
        EXPECT_EQ("", r.err) << options;
        std::vector<int16_t> samples = Samples(Read(out), 0);
        std::remove(out.c_str());
        return samples;
    }

    // Reads 16-bit little-endian samples from byte `from` on, whatever the byte order of the host:
    // the bytes 0xFA 0xFF make 0xFFFA, which is -6. Pass 44 to skip the WAV header. An odd byte at
    // the end is dropped, so a check on the sample count alone does not notice it.
    static std::vector<int16_t> Samples(const Bytes& bytes, size_t from)
    {
        std::vector<int16_t> s;
        for (size_t i = from; i + 1 < bytes.size(); i += 2) {
            s.push_back(int16_t(uint16_t(bytes[i] | (bytes[i + 1] << 8))));
        }
        return s;
    }
};

// The path is joined to the macro by string literal concatenation, so the build has to define
// ORNAVEL_SOURCE_DIR as a quoted string.
const std::string BuiltInModule = ORNAVEL_SOURCE_DIR "/src/assets/built/module.fc";

// Every voice holds one level, so each output sample can be computed exactly. The rows imply voice
// 0 at 1024, voice 3 at -21 and voices 1 and 2 together at -6: voices 0 and 3 form the left side
// (1003), 1 and 2 the right (-6), and mono is their sum, 997.
TEST_F(FctoolRender, StereoAndPercentagesOfConstantVoices)
{
    // With L = 1003, R = -6 and a separation of p percent, left is ((100 + p) * L + (100 - p) * R)
    // / 200 and right swaps the two weights. For p = 50, left is (150 * 1003 - 50 * 6) / 200 =
    // 750.75, giving 751. At p = 100 each side keeps only its own voices; at p = 0 both get half
    // the mono sum.
    const struct {
        const char* options;
        int left, right;  // for sign 1; sign -1 gives the negatives
    } cases[] = {
        {"", 997, 997},  // mono: one channel
        {"--stereo", 1003, -6},
        {"--stereo=100", 1003, -6},
        {"--stereo=50", 751, 246},          // 150150 / 200 = 750.75, 49250 / 200 = 246.25
        {"--stereo=25", 625, 372},          // 624.625, 74475 / 200 = 372.375
        {"--stereo=0", 499, 499},           // 997 / 2 = 498.5
        {"--stereo=0 --solo 0", 512, 512},  // 1024 / 2
        {"--stereo --mute 0", -21, -6},
        {"--stereo=50 --mute 3", 767, 252},  // (153600 - 300) / 200 = 766.5; 50300 / 200 = 251.5
        // A number after a space is the value too.
        {"--stereo 50", 751, 246},
        // (125 * 1024 - 75 * 6) / 200 = 637.75; (75 * 1024 - 125 * 6) / 200 = 380.25
        {"--stereo 25 --mute 3", 638, 380},
    };
    // The negated module pins down rounding below zero: -498.5 must become -499, the mirror of
    // 499. Adding one half and rounding down would give -498 and pass only for sign 1.
    for (int sign : {1, -1}) {
        const std::string module = Write("constant.fc", ConstantVoices(sign).Build());
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.options) + (sign < 0 ? " (negated)" : ""));
            const std::vector<int16_t> s =
                Render(module, std::string(c.options) + " --seconds 0.1");
            // The expected layout follows from the option text, so a new stereo row needs the word
            // "stereo" in its options. A tenth of a second is 4410 frames, and a stereo frame
            // holds two samples, left first.
            const bool stereo = std::string(c.options).find("stereo") != std::string::npos;
            ASSERT_EQ(s.size(), stereo ? 8820u : 4410u);
            for (size_t i = 0; i < s.size(); ++i) {
                const int expected = sign * ((stereo && i % 2) ? c.right : c.left);
                ASSERT_EQ(s[i], expected) << "sample " << i;
            }
        }
    }
}

// Holds only for full separation, where each voice goes whole to one side. At lower settings each
// side is rounded by itself, so the sum can be off by one: the constant voices at 0 percent give
// 499 + 499 = 998 against 997.
TEST_F(FctoolRender, StereoSidesAddUpToMonoOnTheBuiltInModule)
{
    const std::vector<int16_t> mono = Render(BuiltInModule, "--seconds 20");
    const std::vector<int16_t> stereo = Render(BuiltInModule, "--seconds 20 --stereo");
    ASSERT_EQ(mono.size(), 882000u);
    ASSERT_EQ(stereo.size(), 2 * mono.size());
    size_t wrong = 0, differentSides = 0;
    for (size_t i = 0; i < mono.size(); ++i) {
        // Both sides of the comparison are reduced to 16 bits, because two int16_t values can add
        // up to more than an int16_t holds. The check is therefore equality modulo 65536.
        if (uint16_t(stereo[2 * i] + stereo[2 * i + 1]) != uint16_t(mono[i])) ++wrong;
        if (stereo[2 * i] != stereo[2 * i + 1]) ++differentSides;
    }
    EXPECT_EQ(0u, wrong);
    // Without this, a render that ignored the separation and split mono evenly could still pass
    // the sum check wherever the halves come out exact.
    EXPECT_GT(differentSides, mono.size() / 2);  // the sides really differ
    // With no separation both sides are alike.
    const std::vector<int16_t> none = Render(BuiltInModule, "--seconds 5 --stereo=0");
    for (size_t i = 0; i < none.size(); i += 2) ASSERT_EQ(none[i], none[i + 1]) << i;
}

// Solo must leave a voice exactly as it sounds in the mix: no rescaling and no change of timing.
// Any such difference would show up in the sum of the four renders.
TEST_F(FctoolRender, FourSolosAddUpToMono)
{
    const std::vector<int16_t> mono = Render(BuiltInModule, "--seconds 20");
    // Unsigned 16-bit sums wrap in a defined way, so the order in which the voices are added does
    // not matter, even when a partial sum leaves the range of a sample.
    std::vector<uint16_t> sum(mono.size(), 0);
    for (int v = 0; v < 4; ++v) {
        const std::vector<int16_t> solo =
            Render(BuiltInModule, "--seconds 20 --solo " + std::to_string(v));
        ASSERT_EQ(solo.size(), mono.size());
        size_t sounding = 0;
        for (size_t i = 0; i < solo.size(); ++i) {
            sum[i] = uint16_t(sum[i] + solo[i]);
            sounding += solo[i] != 0;
        }
        // A voice missing from both the solo and the mono render would leave the sums equal, so
        // each voice has to be heard at least once.
        EXPECT_GT(sounding, 0u) << "voice " << v << " is silent";
    }
    size_t wrong = 0;
    for (size_t i = 0; i < mono.size(); ++i) wrong += sum[i] != uint16_t(mono[i]);
    EXPECT_EQ(0u, wrong);
    // Muting voices leaves the sum of the others.
    const std::vector<int16_t> muted = Render(BuiltInModule, "--seconds 20 --mute 1,2");
    const std::vector<int16_t> zero = Render(BuiltInModule, "--seconds 20 --solo 0");
    const std::vector<int16_t> three = Render(BuiltInModule, "--seconds 20 --solo 3");
    wrong = 0;
    for (size_t i = 0; i < mono.size(); ++i)
        wrong += uint16_t(muted[i]) != uint16_t(zero[i] + three[i]);
    // Muting 1 and 2 must equal the sum of solo 0 and solo 3, which ties the two options to the
    // same voice numbers. The counter was reset above, so this reports only the muted comparison.
    EXPECT_EQ(0u, wrong);
}

// The samples of a FLAC file through libFLAC's decoder, with its format.
struct Decoded {
    // Stays false when the decoder cannot even open the file, so a missing or unreadable file
    // fails the test rather than looking like an empty song.
    bool ok = false;
    bool decodeErrors = false;  // libFLAC reported a fault it could carry on after
    // Copied from the STREAMINFO block, and left at 0 if none arrives.
    unsigned channels = 0, bits = 0, rate = 0;
    // Counted per channel, as FLAC does: 12 seconds give 529200 in mono and in stereo alike, while
    // samples.size() is twice that for stereo.
    uint64_t totalSamples = 0;
    std::vector<int16_t> samples;  // interleaved
};

// libFLAC takes plain C callbacks, so the lambdas capture nothing and reach the result through the
// user pointer, which is the address of d. That is valid because d outlives the decoder, which is
// deleted before the return.
Decoded DecodeFlac(const std::string& path)
{
    Decoded d;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    auto write = [](const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                    const FLAC__int32* const buffer[], void* user) {
        Decoded* out = static_cast<Decoded*>(user);
        // The decoder delivers one array per channel. Walking the frames outside and the channels
        // inside interleaves them as in a WAV, so the two sample vectors can be compared directly.
        for (unsigned i = 0; i < frame->header.blocksize; ++i) {
            for (unsigned c = 0; c < frame->header.channels; ++c) {
                out->samples.push_back(int16_t(buffer[c][i]));
            }
        }
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    auto metadata = [](const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* user) {
        Decoded* out = static_cast<Decoded*>(user);
        // Other block types keep different members in the data union, so reading stream_info from
        // them would give nonsense.
        if (m->type != FLAC__METADATA_TYPE_STREAMINFO) return;
        out->channels = m->data.stream_info.channels;
        out->bits = m->data.stream_info.bits_per_sample;
        out->rate = m->data.stream_info.sample_rate;
        out->totalSamples = m->data.stream_info.total_samples;
    };
    auto error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* user) {
        static_cast<Decoded*>(user)->decodeErrors = true;
    };
    // Has to come before the init call: libFLAC refuses the setting once the decoder is
    // initialized, and checking is off by default.
    FLAC__stream_decoder_set_md5_checking(decoder, true);
    if (FLAC__stream_decoder_init_file(decoder, path.c_str(), write, metadata, error, &d) ==
        FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        d.ok = FLAC__stream_decoder_process_until_end_of_stream(decoder) != 0;
        // The MD5 check fails when a signature is there and does not match.
        d.ok = FLAC__stream_decoder_finish(decoder) != 0 && d.ok && !d.decodeErrors;
    }
    FLAC__stream_decoder_delete(decoder);
    return d;
}

// Renders each option set three times, to a WAV, to a FLAC file and to FLAC through a pipe, and
// takes the WAV samples as the reference for both FLAC streams.
TEST_F(FctoolRender, FlacDecodesToTheSamplesOfTheWav)
{
    for (const std::string options : {"--seconds 12", "--seconds 12 --stereo=70"}) {
        SCOPED_TRACE(options);
        const bool stereo = options.find("stereo") != std::string::npos;
        ASSERT_EQ(0, Run("render " + BuiltInModule + " -o " + dir + "/song.wav " + options).code);
        ASSERT_EQ(0, Run("render " + BuiltInModule + " -o " + dir + "/song.flac " + options).code);
        // Into a pipe, where nothing can be filled in afterwards.
        Result piped = Shell("FCTOOL render " + BuiltInModule + " -o - --format flac " + options +
                             " | cat >" + dir + "/piped.flac");
        ASSERT_EQ(0, piped.code) << piped.err;
        const std::vector<int16_t> wav = Samples(Read(dir + "/song.wav"), 44);
        ASSERT_EQ(wav.size(), (stereo ? 2u : 1u) * 12 * 44100);
        for (const char* name : {"song.flac", "piped.flac"}) {
            SCOPED_TRACE(name);
            const Bytes flac = Read(dir + "/" + name);
            ASSERT_GT(flac.size(), 4u);
            EXPECT_EQ("fLaC", std::string(flac.begin(), flac.begin() + 4));
            // wav counts 16-bit samples, so twice its size is the sound in bytes: the FLAC must be
            // smaller than the uncompressed data.
            EXPECT_LT(flac.size(), wav.size() * 2);
            Decoded d = DecodeFlac(dir + "/" + name);
            EXPECT_TRUE(d.ok);
            EXPECT_EQ(d.channels, stereo ? 2u : 1u);
            EXPECT_EQ(d.bits, 16u);
            EXPECT_EQ(d.rate, 44100u);
            // The piped file has to meet this as well. Its header cannot be rewritten at the end,
            // so the length must be known before the first byte goes out.
            EXPECT_EQ(d.totalSamples, 12u * 44100);
            EXPECT_TRUE(d.samples == wav) << "the decoded samples differ from the WAV's";
        }
    }
}

TEST_F(FctoolRender, StereoWavHeader)
{
    const std::string module = Write("constant.fc", ConstantVoices(1).Build());
    ASSERT_EQ(0, Run("render " + module + " --seconds 1 --stereo -o " + dir + "/s.wav").code);
    const Bytes wav = Read(dir + "/s.wav");
    ASSERT_EQ(wav.size(), 44u + 4 * 44100);
    // Reads a little-endian 32-bit header field. The top byte is widened to uint32_t before the
    // shift, since a byte of 128 or more shifted by 24 does not fit in an int.
    auto le32 = [&wav](size_t at) {
        return uint32_t(wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 |
                        uint32_t(wav[at + 3]) << 24);
    };
    // The RIFF size leaves out the first 8 bytes of the file: 44 + 176400 - 8 = 36 + 176400.
    EXPECT_EQ(le32(4), 36u + 4 * 44100);
    EXPECT_EQ(wav[22], 2);            // channels
    EXPECT_EQ(le32(24), 44100u);      // frames per second
    EXPECT_EQ(le32(28), 4u * 44100);  // bytes per second
    EXPECT_EQ(wav[32], 4);            // bytes per frame
    EXPECT_EQ(wav[34], 16);           // bits
    EXPECT_EQ(le32(40), 4u * 44100);
}

// One tick is 44100 / 50 = 882 frames. The first pass takes 96 ticks for entry 0 and 160 for entry
// 1, 256 in all, and info must name the same total that render produces.
TEST_F(FctoolRender, LoopsCountPassesAsInfoDoes)
{
    const std::string module = Write("two.fc", TwoEntries().Build());
    const Result info = Run("info " + module);
    EXPECT_NE(info.out.find("256 ticks"), std::string::npos) << info.out;
    const std::vector<int16_t> one = Render(module, "");
    EXPECT_EQ(one.size(), 256u * 882);
    // Entry 1 begins at frame 96 * 882 = 84672, where the level changes from 1024 to 512.
    ExpectNotes(one, {{0, 1024}, {96 * 882, 512}});
    // The second pass keeps speed 5 at entry 0: 320 ticks.
    const std::vector<int16_t> two = Render(module, "--loops 2");
    EXPECT_EQ(two.size(), (256u + 320) * 882);
    ExpectNotes(two, {{0, 1024}, {96 * 882, 512}, {256 * 882, 1024}, {(256 + 160) * 882, 512}});
    // Only the first pass is shorter: speed 5 stays in force from its second entry on, so every
    // later pass takes 160 + 160 = 320 ticks.
    EXPECT_EQ(Render(module, "--loops 3").size(), (256u + 320 + 320) * 882);
}

// Starting at a later entry shortens the first pass only. With --loops 2 the second pass begins at
// entry 0 again, not at the start entry, which gives 160 + 320 = 480 ticks.
TEST_F(FctoolRender, StartBeginsAtTheEntryAtItsSpeed)
{
    const std::string module = Write("two.fc", TwoEntries().Build());
    // Entry 1 alone at its speed 5: 160 ticks.
    const std::vector<int16_t> one = Render(module, "--start 1");
    EXPECT_EQ(one.size(), 160u * 882);
    ExpectNotes(one, {{0, 512}});
    // Then the whole song at speed 5: 320 ticks.
    const std::vector<int16_t> two = Render(module, "--start 1 --loops 2");
    EXPECT_EQ(two.size(), 480u * 882);
    ExpectNotes(two, {{0, 512}, {160 * 882, 1024}, {320 * 882, 512}});
    // Entry 0 is the song's own start.
    EXPECT_EQ(Render(module, "--start 0"), Render(module, ""));
}

TEST_F(FctoolRender, FadeEndsAtZero)
{
    // 4410 frames of 997, the last 441 faded: frame 3969 + k is scaled by
    // (440 - k) / 441.
    const std::string module = Write("constant.fc", ConstantVoices(1).Build());
    // 0.01 s is 441 frames, so the fade covers frames 3969 to 4409. The first of them has 440
    // frames after it and is already scaled, and the last has none and is exactly 0.
    const std::vector<int16_t> mono = Render(module, "--seconds 0.1 --fade 0.01");
    ASSERT_EQ(mono.size(), 4410u);
    for (size_t i = 0; i < 3969; ++i) ASSERT_EQ(mono[i], 997) << i;
    EXPECT_EQ(mono[3969], 995);        // 997 * 440 / 441 = 994.74
    EXPECT_EQ(mono[3969 + 220], 497);  // 997 * 220 / 441 = 497.37
    EXPECT_EQ(mono[3969 + 439], 2);    // 997 / 441 = 2.26
    EXPECT_EQ(mono[4409], 0);
    for (size_t i = 3970; i < 4410; ++i) ASSERT_LE(mono[i], mono[i - 1]) << i;
    // The fade counts frames, not samples: both sides of frame 3969 are scaled by the same 440 /
    // 441. Counting interleaved samples instead would give the two sides of a frame different
    // factors.
    const std::vector<int16_t> stereo = Render(module, "--seconds 0.1 --fade 0.01 --stereo");
    ASSERT_EQ(stereo.size(), 8820u);
    EXPECT_EQ(stereo[2 * 3968], 1003);
    EXPECT_EQ(stereo[2 * 3969], 1001);    // 1003 * 440 / 441 = 1000.73
    EXPECT_EQ(stereo[2 * 3969 + 1], -6);  // -6 * 440 / 441 = -5.99
    EXPECT_EQ(stereo[2 * 4408 + 1], -0);  // -6 / 441 = -0.01
    EXPECT_EQ(stereo[2 * 4409], 0);
    EXPECT_EQ(stereo[2 * 4409 + 1], 0);
    // The whole render faded: the first frame is scaled by 4409 / 4410.
    const std::vector<int16_t> whole = Render(module, "--seconds 0.1 --fade 0.1");
    // Here no frame lies before the fade, so even frame 0 is scaled. Frame 2205 has 4409 - 2205 =
    // 2204 frames after it.
    EXPECT_EQ(whole[0], 997);     // 996.77
    EXPECT_EQ(whole[2205], 498);  // 997 * 2204 / 4410 = 498.27
}

// One WAV written to a named file is the reference, and every other route must match it byte for
// byte. For the pipe this includes the sizes in the header, which cannot be corrected after the
// sound is written.
TEST_F(FctoolRender, StandardInputAndOutput)
{
    const std::string module = Write("two.fc", TwoEntries().Build());
    ASSERT_EQ(0, Run("render " + module + " -o " + dir + "/file.wav").code);
    const Bytes file = Read(dir + "/file.wav");
    ASSERT_EQ(file.size(), 44u + 2 * 256 * 882);
    Result r = Shell("FCTOOL render " + module + " -o - --format wav | cat >" + dir + "/pipe.wav");
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_TRUE(Read(dir + "/pipe.wav") == file);
    r = Shell("cat " + module + " | FCTOOL render - -o " + dir + "/stdin.wav");
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(Read(dir + "/stdin.wav") == file);
    // --format wins over the ending.
    ASSERT_EQ(0, Run("render " + module + " -o " + dir + "/named.wav --format raw").code);
    // Raw output is the WAV without its 44 header bytes, even under a name ending in .wav.
    EXPECT_TRUE(Read(dir + "/named.wav") == Bytes(file.begin() + 44, file.end()));
    // The format name is accepted in capitals, and with --format given the output name needs no
    // ending.
    ASSERT_EQ(0, Run("render " + module + " -o " + dir + "/noext --format WAV").code);
    EXPECT_TRUE(Read(dir + "/noext") == file);
}

TEST_F(FctoolRender, AFailedWriteIsReportedAndLeavesNothing)
{
    const std::string module = Write("constant.fc", ConstantVoices(1).Build());
    // On Linux every write to /dev/full fails with "no space left". The name has no ending to tell
    // the format, hence --format.
    Result full = Run("render " + module + " -o /dev/full --format wav");
    EXPECT_EQ(2, full.code);
    EXPECT_EQ("fctool render: /dev/full: No space left on device\n", full.err);
    // A reader that stops early: the render says so instead of going on.
    Result closed = Shell("FCTOOL render " + module +
                          " --seconds 60 -o - --format raw | head -c 10 "
                          ">/dev/null; exit ${PIPESTATUS[0]}");
    // The shell line exits with PIPESTATUS[0], a bash feature, so this is the code of render and
    // not of head. Sixty seconds are 5292000 bytes, far more than a pipe buffers, so render is
    // certain to write after head has left. Were it killed by SIGPIPE, the code would be 141 and
    // no message would appear.
    EXPECT_EQ(2, closed.code);
    EXPECT_EQ("fctool render: standard output: Broken pipe\n", closed.err);
    // Into a folder that cannot take the file.
    Result missing = Run("render " + module + " -o " + dir + "/no/such/x.wav");
    EXPECT_EQ(2, missing.code);
    EXPECT_EQ("fctool render: " + dir + "/no/such/x.wav: No such file or directory\n", missing.err);
    // After all three failures only the module is left in the folder: no partial output and no
    // temporary file.
    EXPECT_EQ(std::set<std::string>{"constant.fc"}, Files());
}

TEST_F(FctoolRender, BadOptionsAreOneLineAndWriteNothing)
{
    // This song lasts 256 ticks at 50 a second, the 5.12 seconds quoted in the --fade 6 row, and
    // its two entries give the range in the --start and --end rows.
    const std::string module = Write("song.fc", TwoEntries().Build());
    // A valid output, so that the option under test is the only thing wrong in a row. Rows about
    // the output itself leave it out or add a second one.
    const std::string out = " -o " + dir + "/out.wav";
    // Ends the errors about how options are written or combined: unknown, repeated, conflicting,
    // missing or without a value. Errors about a value that was given, an empty one included, do
    // not carry it.
    const std::string tryHelp = " (try 'fctool render --help')";
    // The exact line each gets, after "fctool render: ".
    const struct {
        std::string arguments, error;
    } cases[] = {
        {out + " --stereo=101", "--stereo: '101' is not a whole percentage from 0 to 100"},
        {out + " --stereo=-5", "--stereo: '-5' is not a whole percentage from 0 to 100"},
        {out + " --stereo=5.5", "--stereo: '5.5' is not a whole percentage from 0 to 100"},
        {out + " --stereo 5.5", "--stereo: '5.5' is not a whole percentage from 0 to 100"},
        {out + " --stereo=abc", "--stereo: 'abc' is not a whole percentage from 0 to 100"},
        {out + " --stereo=", "--stereo: empty value"},
        {out + " --stereo --stereo=20", "--stereo given more than once" + tryHelp},
        {out + " --stero", "unknown option '--stero'; did you mean --stereo?" + tryHelp},
        {out + " --solo 4", "--solo: '4' is not a list of voices 0 to 3, such as 0,2"},
        {out + " --solo -1", "--solo: '-1' is not a list of voices 0 to 3, such as 0,2"},
        {out + " --solo 0x1", "--solo: '0x1' is not a list of voices 0 to 3, such as 0,2"},
        {out + " --solo 0,,2", "--solo: '0,,2' is not a list of voices 0 to 3, such as 0,2"},
        {out + " --solo", "--solo: no value given" + tryHelp},
        {out + " --mute 4", "--mute: '4' is not a list of voices 0 to 3, such as 0,2"},
        {out + " --mute 0,,1", "--mute: '0,,1' is not a list of voices 0 to 3, such as 0,2"},
        {out + " --mute 1,", "--mute: '1,' is not a list of voices 0 to 3, such as 0,2"},
        {out + " --mute 1 --mute 2", "--mute given more than once" + tryHelp},
        {out + " --solo 1 --mute 2", "--solo and --mute cannot both be given" + tryHelp},
        {out + " --loops 0", "--loops: '0' is not a whole number from 1 to 1000"},
        {out + " --loops 1001", "--loops: '1001' is not a whole number from 1 to 1000"},
        {out + " --loops 2.5", "--loops: '2.5' is not a whole number from 1 to 1000"},
        {out + " --loop 2", "unknown option '--loop'; did you mean --loops?" + tryHelp},
        {out + " --loops 2 --seconds 3", "--seconds and --loops cannot both be given" + tryHelp},
        {out + " --seconds 0", "--seconds: must be more than 0"},
        {out + " --seconds -2", "--seconds: must be more than 0"},
        {out + " --seconds 3601", "--seconds: '3601' is more than 3600 seconds"},
        {out + " --seconds 0x10", "--seconds: '0x10' is not a number of seconds"},
        {out + " --seconds 0.00001", "--seconds: shorter than one sample (1/44100 s)"},
        {out + " --fade 6", "--fade 6.00: longer than the 5.12 seconds rendered"},
        {out + " --fade -1", "--fade: must be 0 or more"},
        {out + " --start 2", dir + "/song.fc: --start 2: the song has 2 entries (0 to 1)"},
        {out + " --start -1", dir + "/song.fc: --start -1: the song has 2 entries (0 to 1)"},
        {out + " --start intro",
         dir + "/song.fc: --start intro: not an entry number, and the module names no patterns"},
        {out + " --end 2", dir + "/song.fc: --end 2: the song has 2 entries (0 to 1)"},
        {out + " --start 1 --end 0",
         dir + "/song.fc: --end 0 (entry 0) comes before --start (entry 1)"},
        {out + " --instrument 0", "--instrument requires --note" + tryHelp},
        {out + " --note A-2", "--note requires --instrument" + tryHelp},
        {out + " --instrument 0 --note H-2",
         "--note: 'H-2' is not a note such as A-2 or C#3 (C-1 to B-9; C-0 starts no note)"},
        {out + " --instrument 0 --note C-0",
         "--note: 'C-0' is not a note such as A-2 or C#3 (C-1 to B-9; C-0 starts no note)"},
        {out + " --instrument 0 --note A-2 --start 1",
         "--start and --instrument cannot both be given" + tryHelp},
        {out + " --format mp3", "--format: 'mp3' is not wav, raw or flac"},
        {out + " --format ''", "--format: empty value"},
        {" -o " + dir + "/out.mp3",
         dir + "/out.mp3: the output must end in .wav, .raw or .flac (or give --format)"},
        {" -o -", "standard output: needs --format wav, raw or flac"},
        {" -o ''", "--output: empty file name"},
        {" --output=", "--output: empty file name"},
        {" -o", "--output: no value given" + tryHelp},
        {out + " -o " + dir + "/b.wav", "--output given more than once" + tryHelp},
        {"", "--output is required" + tryHelp},
    };
    for (const auto& c : cases) {
        Result r = Run("render " + module + c.arguments);
        EXPECT_EQ(2, r.code) << c.arguments;
        // Compares the whole of standard error, so a second message or a usage text after the
        // error fails the row.
        EXPECT_EQ("fctool render: " + c.error + "\n", r.err) << c.arguments;
        EXPECT_EQ("", r.out) << c.arguments;
    }
    // --start against a song of one entry, with the module named.
    const std::string one = Write("one.fc", ConstantVoices(1).Build());
    // The count and the range change form for a song of one entry: "1 entry (0)" instead of "2
    // entries (0 to 1)".
    Result r = Run("render " + one + out + " --start 1");
    EXPECT_EQ("fctool render: " + one + ": --start 1: the song has 1 entry (0)\n", r.err);
    // One look at the folder covers every run above: a row that created out.wav, out.mp3 or b.wav
    // would leave an extra name here.
    EXPECT_EQ((std::set<std::string>{"song.fc", "one.fc"}), Files());
}

}  // namespace
