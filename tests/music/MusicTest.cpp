// The built-in music as a whole: the module assembled from the music source,
// loaded and played through the real player and mixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "music/MusicModule.h"
#include "player/Player.h"
#include "sound/Mixer.h"
#include "sound/WaveOutput.h"

namespace {

constexpr int TicksPerSecond = PlayerTicksPerSecond;
constexpr int SamplesPerTick = 44100 / TicksPerSecond;  // 882
constexpr int SamplesPerSecond = 44100;

// ------------------------------------------------------- reading the module ---
// A small independent reader of the 1.3 layout, enough to walk the song.

uint32_t U32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

struct Song {
    const uint8_t* m = nullptr;
    size_t size = 0;
    int entries = 0;
    int patternCount = 0;
    int freqCount = 0;
    int volCount = 0;
    uint32_t patternsAt = 0;
    uint32_t freqAt = 0;
    uint32_t volAt = 0;

    const uint8_t* Entry(int e) const { return m + 100 + 13 * e; }
    const uint8_t* Pattern(int n) const { return m + patternsAt + 64 * n; }
    const uint8_t* Vol(int n) const { return m + volAt + 64 * n; }
};

Song ReadSong()
{
    Song s;
    s.m = MusicModule();
    s.size = MusicModuleSize();
    s.entries = int((U32(s.m + 4) / 13) & 0xFF);
    s.patternsAt = U32(s.m + 8);
    s.patternCount = int((U32(s.m + 12) / 64) & 0xFF);
    s.freqAt = U32(s.m + 16);
    s.freqCount = int((U32(s.m + 20) / 64) & 0xFF);
    s.volAt = U32(s.m + 24);
    s.volCount = int((U32(s.m + 28) / 64) & 0xFF);
    return s;
}

// Rows that pattern n plays before it ends: up to its end mark (0x49), which
// is never looked for on the first row, else all 32. Patterns past the count
// are empty and play 32 rows.
int PatternRows(const Song& s, int n)
{
    if (n >= s.patternCount) return 32;
    const uint8_t* p = s.Pattern(n);
    for (int r = 1; r < 32; ++r)
        if (p[2 * r] == 0x49) return r;
    return 32;
}

// The pitch values a frequency sequence can give, following its codes from
// byte 0: relative ones (0..127) into `relative`, the note index of fixed ones
// (bit 7 set) into `fixed`.
void CollectPitches(const Song& s, int f, std::vector<int>* relative, std::vector<int>* fixed)
{
    const uint8_t* area = s.m + s.freqAt;
    const size_t areaSize = size_t(s.freqCount) * 64;
    size_t base = size_t(f) * 64;
    size_t p = 0;
    int hops = 0;
    auto at = [&](size_t k) -> int {
        size_t i = base + k;
        return i < areaSize ? area[i] : 0xE1;
    };
    auto pitch = [&](int v) {
        if (v & 0x80)
            fixed->push_back(v & 0x7F);
        else
            relative->push_back(v);
    };
    while (p < 256 && hops < 16) {
        int c = at(p);
        if (c == 0xE1) return;
        if (c == 0xE0) {
            size_t target = size_t(at(p + 1) & 0x3F);
            if (target <= p) return;  // back into what was read already
            p = target;
            ++hops;
            continue;
        }
        switch (c) {
            case 0xE2:
            case 0xE4:
                pitch(at(p + 2));
                p += 3;
                break;
            case 0xE3:
            case 0xE9:
            case 0xEA:
                pitch(at(p + 3));
                p += 4;
                break;
            case 0xE7:
                base = size_t(at(p + 1)) * 64;
                p = 0;
                ++hops;
                break;
            case 0xE8:
                p += 2;
                break;
            default:
                pitch(c);
                p += 1;
                break;
        }
    }
}

// Ticks the song takes from its first row until it starts again, for a song
// whose four voices stay in step; `inStep` is cleared when they do not.
long SongTicks(const Song& s, bool* inStep)
{
    *inStep = true;
    int speed = s.Entry(0)[12] != 0 ? s.Entry(0)[12] : 3;
    long ticks = 0;
    for (int e = 0; e < s.entries; ++e) {
        const uint8_t* entry = s.Entry(e);
        if (entry[12] != 0) speed = entry[12];
        int rows = PatternRows(s, entry[0]);
        for (int v = 1; v < 4; ++v)
            if (PatternRows(s, entry[3 * v]) != rows) *inStep = false;
        ticks += long(rows) * speed;
    }
    return ticks;
}

// ------------------------------------------------------------- playing ---

// The player set up over the do-nothing platform: the ticks come only from
// the MixSamples calls made here.
::testing::AssertionResult StartMusic(Player* player)
{
    PlayerInit(player, &WaveOutputMaker);
    ModuleProblem problem{};
    if (PlayerLoadModuleChecked(player, MusicModule(), MusicModuleSize(), &problem) != 0)
        return ::testing::AssertionFailure() << "the module is refused: " << problem.text;
    PlayerStart(player);
    return ::testing::AssertionSuccess();
}

struct Rendering {
    std::vector<int16_t> samples;
    std::array<long, 4> soundingTicks{};  // ticks after which each voice was audible
};

// Mixes `ticks` ticks of the song, one tick per MixSamples call.
Rendering Render(Player* player, long ticks)
{
    Rendering r;
    r.samples.resize(size_t(ticks) * SamplesPerTick);
    for (long t = 0; t < ticks; ++t) {
        MixSamples(PlayerMixer(player), r.samples.data() + size_t(t) * SamplesPerTick,
                   SamplesPerTick);
        for (int v = 0; v < 4; ++v) {
            const MixerVoiceView voice = ViewVoice(PlayerMixer(player), v);
            if (voice.playing && voice.volume > 0 && voice.currentLength >= 4 && voice.rate >= 16)
                ++r.soundingTicks[size_t(v)];
        }
    }
    return r;
}

// ------------------------------------------------------------------ tests ---

// Every case plays in a fresh player, and gives back what it made.
class BuiltInMusicTest : public ::testing::Test {
protected:
    void TearDown() override { PlayerEnd(player.get()); }
    std::unique_ptr<Player> player{new Player()};
};

TEST_F(BuiltInMusicTest, IsAVersion13ModuleThatTheCheckedLoaderTakes)
{
    ASSERT_GE(MusicModuleSize(), 100u);
    EXPECT_EQ(0, std::memcmp(MusicModule(), "SMOD", 4));
    PlayerInit(player.get(), &WaveOutputMaker);
    ModuleProblem problem{};
    EXPECT_EQ(0, PlayerLoadModuleChecked(player.get(), MusicModule(), MusicModuleSize(), &problem))
        << problem.text;
    EXPECT_STREQ("", problem.text);
}

TEST_F(BuiltInMusicTest, IsSmallerThan16KiB) { EXPECT_LT(MusicModuleSize(), 16u * 1024u); }

TEST_F(BuiltInMusicTest, LastsOverAMinuteBeforeItStartsAgain)
{
    const Song s = ReadSong();
    ASSERT_GT(s.entries, 0);
    bool inStep = false;
    const long ticks = SongTicks(s, &inStep);
    EXPECT_TRUE(inStep) << "the four voices' patterns differ in length somewhere";
    EXPECT_GE(ticks, 60L * TicksPerSecond);
}

// Once every voice has started its first note of the second pass, the sound is
// the same sample for sample as in the first pass: the song ends where it began.
TEST_F(BuiltInMusicTest, LoopsWithoutASeam)
{
    const Song s = ReadSong();
    bool inStep = false;
    const long songTicks = SongTicks(s, &inStep);
    ASSERT_TRUE(inStep);
    const long compareTicks = 20L * TicksPerSecond;
    ASSERT_TRUE(StartMusic(player.get()));
    const Rendering r = Render(player.get(), songTicks + compareTicks);
    const size_t loop = size_t(songTicks) * SamplesPerTick;
    const size_t n = size_t(compareTicks) * SamplesPerTick;
    size_t firstDifference = n;
    for (size_t i = 0; i < n; ++i) {
        if (r.samples[i] != r.samples[loop + i]) {
            firstDifference = i;
            break;
        }
    }
    EXPECT_EQ(n, firstDifference) << "the second pass differs from the first "
                                  << double(firstDifference) / SamplesPerSecond << " s in";
    // The song did not already repeat earlier: a minute in, it is not back at its start.
    const size_t minute = size_t(60) * SamplesPerSecond;
    EXPECT_NE(0,
              std::memcmp(r.samples.data(), r.samples.data() + minute, 5 * SamplesPerSecond * 2));
}

TEST_F(BuiltInMusicTest, NeverFallsSilentForMoreThanASecond)
{
    const Song s = ReadSong();
    bool inStep = false;
    const long songTicks = SongTicks(s, &inStep);
    ASSERT_TRUE(StartMusic(player.get()));
    // The whole song and the way back into its start.
    const Rendering r = Render(player.get(), songTicks + 2 * TicksPerSecond);
    const int quiet = 64;  // -54 dB of full scale
    size_t run = 0;
    size_t longest = 0;
    size_t longestEnd = 0;
    for (size_t i = 0; i < r.samples.size(); ++i) {
        if (std::abs(int(r.samples[i])) < quiet) {
            if (++run > longest) {
                longest = run;
                longestEnd = i;
            }
        } else {
            run = 0;
        }
    }
    EXPECT_LE(longest, size_t(SamplesPerSecond))
        << "quiet until " << double(longestEnd) / SamplesPerSecond << " s";
}

TEST_F(BuiltInMusicTest, AtLeastThreeVoicesSoundThroughMostOfTheSong)
{
    const Song s = ReadSong();
    bool inStep = false;
    const long songTicks = SongTicks(s, &inStep);
    ASSERT_TRUE(StartMusic(player.get()));
    const Rendering r = Render(player.get(), songTicks);
    int busy = 0;
    for (int v = 0; v < 4; ++v)
        if (r.soundingTicks[size_t(v)] * 2 >= songTicks) ++busy;
    EXPECT_GE(busy, 3) << "voices audible for half the song or more: " << busy;
}

// Every note the song starts, with its transpose and every pitch value of its
// instrument's frequency sequence, lands in the four tuned octaves 0..47 of the
// period table: none falls into the 113 plateau (48..59), the very low octaves
// (60..83) or wraps around.
TEST_F(BuiltInMusicTest, PlaysOnlyNotesOfTheTunedOctaves)
{
    const Song s = ReadSong();
    int notes = 0;
    for (int e = 0; e < s.entries; ++e) {
        const uint8_t* entry = s.Entry(e);
        for (int v = 0; v < 4; ++v) {
            const int n = entry[3 * v];
            if (n >= s.patternCount) continue;
            const int noteTranspose = int8_t(entry[3 * v + 1]);
            const int soundTranspose = int8_t(entry[3 * v + 2]);
            const uint8_t* p = s.Pattern(n);
            const int rows = PatternRows(s, n);
            for (int r = 0; r < rows; ++r) {
                const int note = p[2 * r] & 0x7F;
                if (note == 0 || (p[2 * r] & 0x80)) continue;
                const int k = int8_t(uint8_t((p[2 * r + 1] & 0x3F) + soundTranspose));
                ASSERT_GE(k, 0) << "entry " << e << " voice " << v << " row " << r;
                ASSERT_LT(k, s.volCount) << "entry " << e << " voice " << v << " row " << r;
                int f = s.Vol(k)[1];
                if (f >= s.freqCount) f = s.freqCount - 1;
                std::vector<int> relative, fixed;
                CollectPitches(s, f, &relative, &fixed);
                EXPECT_FALSE(relative.empty() && fixed.empty())
                    << "instrument " << k << " gives no pitch";
                for (int pv : relative) {
                    const int index = pv + note + noteTranspose;
                    EXPECT_TRUE(index >= 0 && index <= 47)
                        << "entry " << e << " voice " << v << " row " << r << ": note " << note
                        << " + transpose " << noteTranspose << " + pitch value " << pv << " = "
                        << index;
                }
                for (int fp : fixed) EXPECT_LE(fp, 47) << "instrument " << k;
                ++notes;
            }
        }
    }
    EXPECT_GT(notes, 0);
}

}  // namespace
