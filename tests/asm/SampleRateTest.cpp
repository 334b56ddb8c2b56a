// WAV samples are resampled from their own rate to the rate at which they
// sound at their own pitch at C-2 (8287 points a second), or to the rate a
// source gives, or taken as they are: the counts worked out by hand, the
// refusals, and the pitch fctool render plays.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "asm/AsmTestSupport.h"
#include "fcasm/SampleWav.h"

namespace {

void PutLe(std::vector<uint8_t>* out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

// A PCM WAV file of mono frames at `rate`: 16-bit from `samples`, or 8-bit
// (each sample / 256 + 128) when `bits` is 8.
std::vector<uint8_t> Wav(uint32_t rate, const std::vector<int16_t>& samples, int bits = 16)
{
    const uint32_t bytes = uint32_t(samples.size()) * uint32_t(bits / 8);
    std::vector<uint8_t> w = {'R', 'I', 'F', 'F'};
    PutLe(&w, 36 + bytes + (bytes & 1), 4);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(&w, 16, 4);
    PutLe(&w, 1, 2);  // PCM
    PutLe(&w, 1, 2);  // mono
    PutLe(&w, rate, 4);
    PutLe(&w, rate * uint32_t(bits / 8), 4);
    PutLe(&w, uint32_t(bits / 8), 2);
    PutLe(&w, uint32_t(bits), 2);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    PutLe(&w, bytes, 4);
    for (int16_t s : samples) {
        if (bits == 8)
            w.push_back(uint8_t((s >> 8) + 128));
        else
            PutLe(&w, uint16_t(s), 2);
    }
    if (bytes & 1) w.push_back(0);
    return w;
}

std::vector<int16_t> Sine(double hz, uint32_t rate, size_t frames, double amplitude)
{
    std::vector<int16_t> s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(i) / rate)));
    return s;
}

struct Assembled {
    bool ok;
    std::vector<uint8_t> module;
    std::string error;
};

// Options that read `files` (which must outlive them) by the path the source
// gives (it has no folder of its own), with no sound file decoder.
AsmOptions ReaderOptions(const std::map<std::string, std::vector<uint8_t>>& files)
{
    AsmOptions options;
    options.readFile = InMemoryFileReader(
        [files = &files](const std::string& path) -> const std::vector<uint8_t>* {
            auto found = files->find(path);
            return found == files->end() ? nullptr : &found->second;
        },
        "no such file");
    return options;
}

// The same, decoding sound files.
AsmOptions OptionsWith(const std::map<std::string, std::vector<uint8_t>>& files)
{
    AsmOptions options = ReaderOptions(files);
    options.decodeSound = SoundFileDecoder();
    return options;
}

Assembled AsmWith(const std::string& text, const std::map<std::string, std::vector<uint8_t>>& files)
{
    const AsmOptions options = OptionsWith(files);
    Assembled a;
    a.ok = AssembleModuleText(text, "t.fcs", options, &a.module, &a.error);
    return a;
}

unsigned SampleLength(const std::vector<uint8_t>& m, int i)
{
    return unsigned(m[40 + 6 * size_t(i)]) << 8 | m[41 + 6 * size_t(i)];
}

TEST(SampleRate, CountsPointsAtTheTargetRate)
{
    const std::map<std::string, std::vector<uint8_t>> files = {
        // 4410 frames at 44100 a second: 4410 * 8287 / 44100 = 828.7, so 829
        // points, one 00 added: 415 words.
        {"cd.wav", Wav(44100, Sine(440, 44100, 4410, 8000))},
        // 100 frames at 8287 a second.
        {"c2.wav", Wav(8287, Sine(100, 8287, 100, 8000), 8)},
        // 70000 frames at 8287, twice as many points at 16574: 140000.
        {"long.wav", Wav(8287, std::vector<int16_t>(70000, 0), 8)},
        {"kick.raw", std::vector<uint8_t>(10, 1)},
    };
    struct Case {
        const char* sample;
        bool ok;
        unsigned words;     // the sample's length, when it assembles
        const char* error;  // the message, when it does not
    } cases[] = {
        {"file \"cd.wav\"", true, 415, ""},
        {"file \"cd.wav\" rate keep", true, 2205, ""},
        // 4410 * 22050 / 44100 = 2205 points: 1103 words with the 00 added.
        {"file \"cd.wav\" rate 22050", true, 1103, ""},
        {"length 415\n  loop 0 415\n  file \"cd.wav\"", true, 415, ""},
        {"length 2205\n  file \"cd.wav\"", false, 0,
         "t.fcs:4:8: the sample has 830 bytes of data, but length 2205 needs 4410"},
        {"file \"c2.wav\"", true, 50, ""},
        {"file \"c2.wav\" rate 16574", true, 100, ""},
        {"file \"long.wav\"", true, 35000, ""},
        {"file \"long.wav\" rate 16574", false, 0,
         "t.fcs:3:8: 'long.wav': resampled from 8287 to 16574 points a second it has 140000 "
         "points, more than the longest sample holds (131070)"},
        {"file \"c2.wav\" rate 3000000", false, 0, "t.fcs:3:22: rate 3000000 is out of range 1..1000000"},
        {"file \"c2.wav\" rate 10", false, 0,
         "t.fcs:3:8: 'c2.wav': from 8287 to 10 points a second is a ratio above 256, more than "
         "the resampler takes"},
        {"file \"kick.raw\" rate 8000", false, 0,
         "t.fcs:3:19: 'kick.raw' is no sound file: read as raw bytes, it has no rate of its own"},
        {"file \"kick.raw\" raw rate 8000", false, 0,
         "t.fcs:3:23: a raw file has no rate of its own: its bytes are the points"},
        {"file \"cd.wav\" rate", false, 0,
         "t.fcs:3:21: missing the rate (points a second) or 'keep' after 'rate'"},
    };
    for (const Case& c : cases) {
        const Assembled a = AsmWith(std::string("version 1.3\nsample\n  ") + c.sample + "\n", files);
        EXPECT_EQ(a.ok, c.ok) << c.sample << ": " << a.error;
        if (c.ok && a.ok) {
            EXPECT_EQ(SampleLength(a.module, 0), c.words) << c.sample;
        }
        if (!c.ok) {
            EXPECT_EQ(a.error, c.error) << c.sample;
        }
    }
}

// A WAV at the target rate is taken as it is: resampling would change its
// points even at ratio 1, and dis --samples writes WAVs at 8287.
TEST(SampleRate, AWavAtTheTargetRateIsTakenAsItIs)
{
    std::vector<uint8_t> points;
    for (int i = 0; i < 64; ++i) points.push_back(uint8_t(i * 37 % 256));
    const std::map<std::string, std::vector<uint8_t>> files = {
        {"s.wav", EncodeWavSample(points.data(), points.size())}};
    const Assembled a = AsmWith("version 1.3\nsample\n  file \"s.wav\"\n", files);
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_GE(a.module.size(), 164u);
    EXPECT_EQ(std::vector<uint8_t>(a.module.begin() + 100, a.module.begin() + 164), points);
}

// Waveforms repeat whole: their points are never resampled.
TEST(SampleRate, WaveformsAreNotResampled)
{
    std::vector<int16_t> ramp;
    for (int i = 0; i < 32; ++i) ramp.push_back(int16_t((i * 8 - 128) * 256));
    const std::map<std::string, std::vector<uint8_t>> files = {{"w.wav", Wav(44100, ramp)}};
    const Assembled a = AsmWith("version 1.4\nwaveform\n  file \"w.wav\"\n", files);
    ASSERT_TRUE(a.ok) << a.error;
    // Header 180 bytes, no sequence, blocks or samples: the waveform at 180.
    ASSERT_EQ(a.module.size(), 212u);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(int8_t(a.module[180 + size_t(i)]), i * 8 - 128) << i;
    const Assembled r = AsmWith("version 1.4\nwaveform\n  file \"w.wav\" rate 8287\n", files);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error,
              "t.fcs:3:16: a waveform is not resampled: it repeats whole, its points as they are");
}

std::string Dir()
{
    return ::testing::TempDir() + "sample_rate_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_";
}

std::vector<int16_t> ReadRaw(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<int16_t> s;
    unsigned char b[2];
    while (f.read(reinterpret_cast<char*>(b), 2)) s.push_back(int16_t(b[0] | b[1] << 8));
    return s;
}

// The pitch of samples [from, to) of 44100 Hz sound, from the times of its
// rising zero crossings (linear between the two samples around each).
double PitchByZeroCrossings(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double t = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return double(crossings - 1) * 44100.0 / (last - first);
}

// A 440 Hz tone recorded at 44100 points a second, played at C-2, sounds at
// 440 Hz (within 1 %); taken as it is ('rate keep') it sounds at
// 440 * 8287 / 44100 = 82.7 Hz.
TEST(SampleRate, ATone440RecordedAt44100SoundsAt440AtC2)
{
    const std::string wav = Dir() + "tone.wav", src = Dir() + "tone.fcs", mod = Dir() + "tone.fc",
                      raw = Dir() + "tone.raw";
    const std::vector<uint8_t> bytes = Wav(44100, Sine(440, 44100, 44100, 20000));
    std::ofstream(wav, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    for (const char* rate : {"", " rate keep"}) {
        {
            std::ofstream f(src, std::ios::binary);
            f << "version 1.3\nsequence\n  tone | empty | empty | empty   speed 6\n"
                 "pattern tone\n  C-2 ins\n  --- *31\n"
                 "freqseq tonefreq\n  sound tone 0 end\nvolseq ins freq tonefreq\n  64 end\n"
                 "sample tone\n  file \""
              << wav << "\"" << rate << "\n";
        }
        const std::string cmd = std::string(FCTOOL_PATH) + " asm " + src + " -o " + mod + " && " +
                                FCTOOL_PATH + " render " + mod + " -o " + raw +
                                " --seconds 0.8 -q 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const std::vector<int16_t> sound = ReadRaw(raw);
        ASSERT_GE(sound.size(), 35280u);  // 0.8 s
        // From 0.05 s to 0.75 s: the note plays from the first tick on.
        const double hz = PitchByZeroCrossings(sound, 2205, 33075);
        if (*rate == '\0') {
            EXPECT_NEAR(hz, 440.0, 4.4) << "resampled";
        } else {
            EXPECT_NEAR(hz, 82.7, 0.83) << "taken as it is";
        }
    }
}


// A 440 Hz tone in each sound file format libsndfile reads (made with sox),
// played at C-2 (the rate it is resampled to unless the source says
// otherwise) and, with 'for B-3', at B-3, sounds at 440 Hz within 1 %.
TEST(SampleRate, ToneFilesOfEveryFormatSoundAt440AtTheirNote)
{
    struct Format {
        const char* file;
        const char* soxOptions;  // before the file name
    } formats[] = {
        {"tone.aiff", "-r 44100 -b 16 -c 1"},
        {"tone.flac", "-r 44100 -b 16 -c 1"},
        {"tone.ogg", "-r 44100 -c 1"},
        {"tone.8svx", "-r 22050 -b 8 -c 1"},
        {"tone.wav", "-r 11025 -b 16 -c 2"},
    };
    struct Note {
        const char* row;   // the note the pattern plays
        const char* file;  // what follows the file's name
    } notes[] = {{"C-2", ""}, {"B-3", " for B-3"}, {"C-3", " for C-3"}};
    for (const Format& f : formats) {
        const std::string sound = Dir() + f.file, src = Dir() + "tone.fcs",
                          mod = Dir() + "tone.fc", raw = Dir() + "tone.raw";
        const std::string make = std::string("sox -n ") + f.soxOptions + " " + sound +
                                 " synth 1 sine 440 vol 0.6 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        for (const Note& n : notes) {
            {
                std::ofstream out(src, std::ios::binary);
                out << "version 1.3\nsequence\n  tone | empty | empty | empty   speed 6\n"
                       "pattern tone\n  "
                    << n.row
                    << " ins\n  --- *31\n"
                       "freqseq tonefreq\n  sound tone 0 end\nvolseq ins freq tonefreq\n  64 end\n"
                       "sample tone\n  file \""
                    << sound << "\"" << n.file << "\n";
            }
            const std::string cmd = std::string(FCTOOL_PATH) + " asm " + src + " -o " + mod +
                                    " -q && " + FCTOOL_PATH + " render " + mod + " -o " + raw +
                                    " --seconds 0.8 -q 2>&1";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
            const std::vector<int16_t> heard = ReadRaw(raw);
            ASSERT_GE(heard.size(), 35280u);
            EXPECT_NEAR(PitchByZeroCrossings(heard, 2205, 33075), 440.0, 4.4)
                << f.file << " at " << n.row;
        }
    }
}


// The warnings of assembling `text` with `files`.
std::vector<std::string> WarningsWith(const std::string& text,
                                      const std::map<std::string, std::vector<uint8_t>>& files)
{
    const AsmOptions options = OptionsWith(files);
    std::vector<uint8_t> module;
    AsmDiagnostics d;
    EXPECT_TRUE(AssembleModule(text, "t.fcs", options, &module, &d))
        << (d.errors.empty() ? "" : d.errors[0]);
    return d.warnings;
}

// Resampling to a lower rate loses what lies above half of it: a warning
// says how much of the energy goes when that is more than half. 1000 Hz at
// amplitude 0.3 and 6000 Hz at 0.6 hold 0.045 and 0.18 of mean square: at
// 8287 points a second (up to 4143 Hz) the 6000 Hz goes, 0.18 / 0.225 = 80 %.
// At B-3 (31388, up to 15.7 kHz) both stay.
TEST(SampleRate, ResamplingThatDropsMostOfTheEnergyIsWarned)
{
    std::vector<int16_t> hat(44100);
    for (size_t i = 0; i < hat.size(); ++i)
        hat[i] = int16_t(std::lround(32768 * (0.3 * std::sin(2 * M_PI * 1000 * double(i) / 44100) +
                                              0.6 * std::sin(2 * M_PI * 6000 * double(i) / 44100))));
    // 1000 Hz alone at amplitude 0.6 keeps all.
    const std::map<std::string, std::vector<uint8_t>> files = {
        {"hat.wav", Wav(44100, hat)}, {"low.wav", Wav(44100, Sine(1000, 44100, 44100, 19660))}};
    EXPECT_EQ(WarningsWith("version 1.3\nsample\n  file \"hat.wav\"\n", files),
              std::vector<std::string>{
                  "t.fcs:3:8: warning: 'hat.wav': resampling 44 100 \u2192 8 287 points a second "
                  "drops 80 % of its energy, above 4.1 kHz; play it higher with 'for B-3'"});
    EXPECT_EQ(WarningsWith("version 1.3\nsample\n  file \"hat.wav\" for B-3\n", files),
              std::vector<std::string>{});
    EXPECT_EQ(WarningsWith("version 1.3\nsample\n  file \"low.wav\"\n", files),
              std::vector<std::string>{});
    // At C-1 (4144 points a second, up to 2.1 kHz) the hi-hat keeps its 1000 Hz still.
    EXPECT_EQ(WarningsWith("version 1.3\nsample\n  file \"hat.wav\" for C-1\n", files),
              std::vector<std::string>{
                  "t.fcs:3:8: warning: 'hat.wav': resampling 44 100 \u2192 4 144 points a second "
                  "drops 80 % of its energy, above 2.1 kHz; play it higher with 'for B-3'"});
}

// Files that are no sound file are read as raw bytes, as before libsndfile:
// the sample holds the file's bytes as they are, whatever they begin with.
TEST(SampleRate, FilesWithoutASoundHeaderAreRawBytes)
{
    const std::vector<std::vector<uint8_t>> contents = {
        {1, 2, 3, 4, 0xFF, 0x80, 0x7F, 0},
        {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0},  // what an MPEG frame begins with
        {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0},
        {'C', 'r', 'e', 'a', 't', 'i', 'v', 'e', ' ', 'V', 'o', 'i', 'c', 'e', ' ', 'F'},
        {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '},
    };
    for (const char* name : {"kick.raw", "kick", "kick.bin", "kick.mp3.raw"}) {
        for (const std::vector<uint8_t>& bytes : contents) {
            const std::map<std::string, std::vector<uint8_t>> files = {{name, bytes}};
            const Assembled a =
                AsmWith(std::string("version 1.3\nsample\n  file \"") + name + "\"\n", files);
            ASSERT_TRUE(a.ok) << name << ": " << a.error;
            ASSERT_GE(a.module.size(), 100 + bytes.size());
            EXPECT_EQ(std::vector<uint8_t>(a.module.begin() + 100,
                                           a.module.begin() + 100 + long(bytes.size())),
                      bytes)
                << name;
            EXPECT_EQ(SampleLength(a.module, 0), bytes.size() / 2) << name;
        }
    }
    // A sound file's name promises a sound file: its bytes are refused unless 'raw' says so.
    const std::map<std::string, std::vector<uint8_t>> files = {{"kick.aiff", contents[0]}};
    const Assembled refused = AsmWith("version 1.3\nsample\n  file \"kick.aiff\"\n", files);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.rfind("t.fcs:3:8: 'kick.aiff': not a sound file that can be read (", 0),
              0u)
        << refused.error;
    EXPECT_NE(refused.error.find("); write 'file \"kick.aiff\" raw' to take its bytes as raw "
                                 "signed 8-bit points"),
              std::string::npos)
        << refused.error;
    const Assembled raw = AsmWith("version 1.3\nsample\n  file \"kick.aiff\" raw\n", files);
    ASSERT_TRUE(raw.ok) << raw.error;
    EXPECT_EQ(std::vector<uint8_t>(raw.module.begin() + 100, raw.module.begin() + 108), contents[0]);
}

// 'for NOTE' takes the notes the period table plays as written.
TEST(SampleRate, ForTakesANoteOfTheTable)
{
    const std::map<std::string, std::vector<uint8_t>> files = {
        {"s.wav", Wav(8287, Sine(440, 8287, 100, 9000))}};
    struct Case {
        const char* file;
        const char* error;
    } cases[] = {
        {"file \"s.wav\" for C-4",
         "t.fcs:3:20: note C-4 does not play at a pitch of its own: the period table plays "
         "C-0..B-3 as written (notes 48..59 all sound as B-3)"},
        {"file \"s.wav\" for Bb2",
         "t.fcs:3:20: expected a note (C-0..B-3) after 'for', found 'Bb2'; write A#2 (a note is C, "
         "C#, D, D#, E, F, F#, G, G#, A, A# or B, then '-' where there is no '#', then the "
         "octave)"},
        {"file \"s.wav\" for B-3 rate 8000",
         "t.fcs:3:24: the rate is given twice (use one of rate N, rate keep, for NOTE)"},
        {"file \"s.wav\" loud", "t.fcs:3:16: unexpected 'loud' after the file name (raw, rate N, "
                                 "rate keep or for NOTE)"},
    };
    for (const Case& c : cases) {
        const Assembled a = AsmWith(std::string("version 1.3\nsample\n  ") + c.file + "\n", files);
        EXPECT_FALSE(a.ok) << c.file;
        EXPECT_EQ(a.error, c.error) << c.file;
    }
    // 100 frames at 8287 a second make at B-3 (31388): floor((100 * 31388 + 4143) / 8287) =
    // 379 points, 190 words with the 00 added.
    const Assembled b3 = AsmWith("version 1.3\nsample\n  file \"s.wav\" for B-3\n", files);
    ASSERT_TRUE(b3.ok) << b3.error;
    EXPECT_EQ(SampleLength(b3.module, 0), 190u);
}


// Without a sound file decoder (a program that links neither libsndfile nor
// libsamplerate), a sound file's name is an error and other files are raw.
TEST(SampleRate, WithoutADecoderOnlyRawFilesAreRead)
{
    const std::map<std::string, std::vector<uint8_t>> files = {
        {"kick.wav", Wav(8287, Sine(440, 8287, 10, 9000))}, {"kick.raw", {1, 2, 3, 4}}};
    const AsmOptions options = ReaderOptions(files);
    std::vector<uint8_t> module;
    std::string error;
    EXPECT_FALSE(AssembleModuleText("version 1.3\nsample\n  file \"kick.wav\"\n", "t.fcs", options,
                                    &module, &error));
    EXPECT_EQ(error,
              "t.fcs:3:8: 'kick.wav': this program reads no sound files; write 'file \"kick.wav\" "
              "raw' for raw signed 8-bit bytes");
    ASSERT_TRUE(AssembleModuleText("version 1.3\nsample\n  file \"kick.raw\"\n", "t.fcs", options,
                                   &module, &error))
        << error;
    EXPECT_EQ(std::vector<uint8_t>(module.begin() + 100, module.begin() + 104),
              (std::vector<uint8_t>{1, 2, 3, 4}));
}

}  // namespace
