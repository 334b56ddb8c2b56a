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

Assembled AsmWith(const std::string& text, const std::map<std::string, std::vector<uint8_t>>& files)
{
    AsmOptions options;
    // The files by the path the source gives (it has no folder of its own).
    options.readFile = InMemoryFileReader(
        [&](const std::string& path) -> const std::vector<uint8_t>* {
            auto found = files.find(path);
            return found == files.end() ? nullptr : &found->second;
        },
        "no such file");
    options.decodeSound = SoundFileDecoder();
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

}  // namespace
