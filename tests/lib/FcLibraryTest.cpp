// libornavel-fc through its C interface, as a program linked with the
// shared library uses it: refusals with the loader's reasons, the stereo
// and voice settings on songs whose sound is worked out by hand, the same
// stream however the renders are cut, the setters' rules, pass lengths,
// and where the song stands, loops and jumps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lib/FcSong.h"
#include "lib/SongFixtures.h"
#include "ornavel/fc.h"

using fcsong::Open;
using fcsong::Render;
using fcsong::Song;
using songfixtures::ConstantVoices;
using songfixtures::ExpectNotes;
using songfixtures::TwoEntries;
using testmodule::Bytes;

namespace {

enum : size_t { Block = 11025, FramesPerTick = 882 };

Bytes BuiltInModule()
{
    std::ifstream in(ORNAVEL_SOURCE_DIR "/src/assets/built/module.fc", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FcOpen, RefusesWithTheLoadersReason)
{
    Bytes riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    Bytes shortHeader(50, 0);
    std::memcpy(shortHeader.data(), "SMOD", 4);
    const struct {
        Bytes data;
        const char* reason;
    } cases[] = {
        {riff, "not a Future Composer module (magic \"RIFF\", not \"SMOD\" or \"FC14\")"},
        {{'F', 'C', '1'}, "3 bytes, too short for a module"},
        {{}, "0 bytes, too short for a module"},
        {shortHeader, "the 50-byte module is shorter than its 100-byte header"},
    };
    for (const auto& c : cases) {
        char why[200];
        std::memset(why, 'x', sizeof why);
        EXPECT_EQ(nullptr, ornavel_fc_open(c.data.data(), c.data.size(), why, sizeof why));
        EXPECT_STREQ(c.reason, why);
        // The reason cut to the room given, always terminated.
        std::memset(why, 'x', sizeof why);
        EXPECT_EQ(nullptr, ornavel_fc_open(c.data.data(), c.data.size(), why, 6));
        EXPECT_EQ(std::string(c.reason).substr(0, 5), std::string(why));
        // No room, or no buffer: refused all the same, nothing written.
        why[0] = 'x';
        EXPECT_EQ(nullptr, ornavel_fc_open(c.data.data(), c.data.size(), why, 0));
        EXPECT_EQ('x', why[0]);
        EXPECT_EQ(nullptr, ornavel_fc_open(c.data.data(), c.data.size(), nullptr, 100));
    }
    char why[200];
    EXPECT_EQ(nullptr, ornavel_fc_open(nullptr, 100, why, sizeof why));
    EXPECT_STREQ("0 bytes, too short for a module", why);
}

TEST(FcOpen, KeepsItsOwnCopyOfTheModule)
{
    const Bytes module = TwoEntries().Build();
    std::vector<int16_t> first;
    {
        Bytes copy = module;
        Song song = Open(copy);
        std::fill(copy.begin(), copy.end(), 0x55);
        copy.clear();
        copy.shrink_to_fit();
        first = Render(song.get(), 256 * FramesPerTick);
    }
    ExpectNotes(first, {{0, 1024}, {96 * FramesPerTick, 512}});
}

TEST(FcRender, StereoAndVoicesOfConstantVoices)
{
    const struct {
        int stereo;
        unsigned voices;
        int left, right;  // for sign 1; sign -1 gives the negatives
    } cases[] = {
        {-1, 0xF, 997, 997},  // mono: one channel
        {100, 0xF, 1003, -6},
        {50, 0xF, 751, 246},  // 150150 / 200 = 750.75, 49250 / 200 = 246.25
        {25, 0xF, 625, 372},  // 624.625, 74475 / 200 = 372.375
        {0, 0xF, 499, 499},   // 997 / 2 = 498.5
        {0, 0x1, 512, 512},   // 1024 / 2
        {100, 0xE, -21, -6},
        {50, 0x7, 767, 252},  // (153600 - 300) / 200 = 766.5; 50300 / 200 = 251.5
        {-1, 0x6, -6, -6},    // -10 + 4
        {-1, 0x0, 0, 0},
    };
    for (int sign : {1, -1}) {
        const Bytes module = ConstantVoices(sign).Build();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.stereo) + " " + std::to_string(c.voices) +
                         (sign < 0 ? " (negated)" : ""));
            Song song = Open(module);
            ASSERT_EQ(0, ornavel_fc_set_stereo(song.get(), c.stereo));
            ASSERT_EQ(0, ornavel_fc_set_voices(song.get(), c.voices));
            const size_t channels = c.stereo < 0 ? 1 : 2;
            const std::vector<int16_t> s = Render(song.get(), 3 * Block + 17, channels);
            for (size_t i = 0; i < s.size(); ++i) {
                const int expected = sign * ((channels == 2 && i % 2) ? c.right : c.left);
                ASSERT_EQ(s[i], expected) << "sample " << i;
            }
        }
    }
}

TEST(FcRender, TheStreamIsTheSameHoweverTheCallsCutIt)
{
    const Bytes module = BuiltInModule();
    ASSERT_FALSE(module.empty());
    const size_t total = 4 * Block + 1234;
    const std::vector<std::vector<size_t>> cuts = {
        {1, 1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987, 1597},
        {Block - 1, 1, Block + 1, Block - 2, 7},
        {Block, Block, Block},
        {3 * Block + 5000},
        {4410, 4410, 4410, 4410, 4410, 4410, 4410, 4410, 4410, 4410, 4410},
    };
    for (int stereo : {-1, 70}) {
        const size_t channels = stereo < 0 ? 1 : 2;
        Song whole = Open(module);
        ornavel_fc_set_stereo(whole.get(), stereo);
        const std::vector<int16_t> reference = Render(whole.get(), total, channels);
        whole.reset();
        for (const auto& cut : cuts) {
            Song song = Open(module);
            ornavel_fc_set_stereo(song.get(), stereo);
            std::vector<int16_t> pieces;
            size_t done = 0;
            for (size_t i = 0; done < total; ++i) {
                const size_t n = std::min(total - done, i < cut.size() ? cut[i] : 999);
                const std::vector<int16_t> piece = Render(song.get(), n, channels);
                pieces.insert(pieces.end(), piece.begin(), piece.end());
                done += n;
            }
            ASSERT_EQ(reference.size(), pieces.size());
            EXPECT_TRUE(reference == pieces) << "stereo " << stereo << ", cut " << cut[0];
        }
    }
}

TEST(FcSetters, RefuseValuesOutOfRangeAndChangeNothing)
{
    Song song = Open(TwoEntries().Build());
    EXPECT_EQ(2, ornavel_fc_entry_count(song.get()));
    EXPECT_EQ(-1, ornavel_fc_set_stereo(song.get(), -2));
    EXPECT_EQ(-1, ornavel_fc_set_stereo(song.get(), 101));
    EXPECT_EQ(-1, ornavel_fc_set_voices(song.get(), 0x10));
    EXPECT_EQ(-1, ornavel_fc_set_voices(song.get(), 0xFFFFFFFFu));
    EXPECT_EQ(-1, ornavel_fc_set_start(song.get(), -1));
    EXPECT_EQ(-1, ornavel_fc_set_start(song.get(), 2));
    EXPECT_EQ(-1, ornavel_fc_jump(song.get(), 2));
    EXPECT_EQ(-1, ornavel_fc_jump(song.get(), -1));
    // Still mono, all voices, from entry 0.
    EXPECT_EQ(256 * FramesPerTick, ornavel_fc_pass_frames(song.get()));
    ExpectNotes(Render(song.get(), 256 * FramesPerTick), {{0, 1024}, {96 * FramesPerTick, 512}});
}

TEST(FcSetters, ActUntilTheFirstFrameAndRefuseAfterIt)
{
    Song song = Open(ConstantVoices(1).Build());
    int16_t none[1] = {123};
    EXPECT_EQ(0u, ornavel_fc_render(song.get(), none, 0));  // asks for nothing: starts nothing
    EXPECT_EQ(123, none[0]);
    EXPECT_EQ(0, ornavel_fc_set_voices(song.get(), 0x1));
    EXPECT_EQ(0, ornavel_fc_set_voices(song.get(), 0xF));  // the last value counts
    EXPECT_EQ(0, ornavel_fc_set_stereo(song.get(), 100));
    EXPECT_EQ(0, ornavel_fc_set_stereo(song.get(), -1));
    EXPECT_EQ(0, ornavel_fc_set_start(song.get(), 0));
    int16_t out[4] = {1, 1, 1, 1};
    EXPECT_EQ(1u, ornavel_fc_render(song.get(), out, 1));
    EXPECT_EQ(-1, ornavel_fc_set_stereo(song.get(), 100));
    EXPECT_EQ(-1, ornavel_fc_set_voices(song.get(), 0x1));
    EXPECT_EQ(-1, ornavel_fc_set_start(song.get(), 0));
    // Mono and all four voices still: one sample a frame, 997.
    out[0] = out[1] = out[2] = out[3] = 12345;
    EXPECT_EQ(2u, ornavel_fc_render(song.get(), out, 2));
    EXPECT_EQ((std::vector<int16_t>{997, 997, 12345, 12345}), std::vector<int16_t>(out, out + 4));
}

TEST(FcPasses, LengthsAsFctoolCountsThem)
{
    // TwoEntries: pass 1 is 96 + 160 ticks; later passes keep speed 5 at
    // entry 0: 320 ticks. From entry 1: 160 ticks, then 320 a pass.
    const struct {
        int start;          // -1: not set
        uint64_t ticks[4];  // of 0, 1, 2 and 3 passes
    } cases[] = {
        {-1, {0, 256, 576, 896}},
        {0, {0, 256, 576, 896}},
        {1, {0, 160, 480, 800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Song song = Open(TwoEntries().Build());
        if (c.start >= 0) {
            ASSERT_EQ(0, ornavel_fc_set_start(song.get(), c.start));
        }
        for (int round = 0; round < 2; ++round) {  // before and after rendering
            EXPECT_EQ(c.ticks[1] * FramesPerTick, ornavel_fc_pass_frames(song.get()));
            for (unsigned n = 0; n < 4; ++n) {
                EXPECT_EQ(c.ticks[n] * FramesPerTick, ornavel_fc_frames_of_passes(song.get(), n))
                    << n << " passes";
            }
            Render(song.get(), 5 * Block + 3);
        }
    }
    // Four thousand million passes, at once: 256 ticks, then 320 a pass.
    Song two = Open(TwoEntries().Build());
    EXPECT_EQ((256 + 320 * (uint64_t(4000000000u) - 1)) * FramesPerTick,
              ornavel_fc_frames_of_passes(two.get(), 4000000000u));
    Song constant = Open(ConstantVoices(1).Build());
    EXPECT_EQ(96 * FramesPerTick, ornavel_fc_pass_frames(constant.get()));
    EXPECT_EQ(96 * 1000 * FramesPerTick, ornavel_fc_frames_of_passes(constant.get(), 1000));
}

TEST(FcPasses, StartBeginsAtTheEntryAtItsSpeed)
{
    Song song = Open(TwoEntries().Build());
    ASSERT_EQ(0, ornavel_fc_set_start(song.get(), 1));
    // Entry 1 at speed 5, then entry 0 at speed 5 too.
    ExpectNotes(Render(song.get(), 480 * FramesPerTick),
                {{0, 512}, {160 * FramesPerTick, 1024}, {320 * FramesPerTick, 512}});
}

TEST(FcPosition, FollowsTheBlocksMixed)
{
    Song song = Open(ConstantVoices(1).Build());
    int entry = -1, row = -1, speed = -1;
    ornavel_fc_position(song.get(), &entry, &row, &speed);
    EXPECT_EQ((std::vector<int>{0, 0, 3}), (std::vector<int>{entry, row, speed}));
    for (int v = 0; v < 4; ++v) EXPECT_EQ(0, ornavel_fc_voice_level(song.get(), v));
    // One frame mixes the first block. A tick comes before the first sample
    // of its 882 and only once all of them are being mixed: 12 ticks for the
    // first 12 * 882 samples, and the 13th, for samples 10584 to 11465,
    // comes with the next block. The rows of 12 ticks at speed 3 are 0 to 3.
    Render(song.get(), 1);
    ornavel_fc_position(song.get(), &entry, &row, &speed);
    EXPECT_EQ((std::vector<int>{0, 3, 3}), (std::vector<int>{entry, row, speed}));
    const int levels[4] = {64, 2, 1, 3};
    for (int v = 0; v < 4; ++v) EXPECT_EQ(levels[v], ornavel_fc_voice_level(song.get(), v)) << v;
    EXPECT_EQ(0, ornavel_fc_voice_level(song.get(), 4));
    EXPECT_EQ(0, ornavel_fc_voice_level(song.get(), -1));
    ornavel_fc_position(song.get(), nullptr, nullptr, nullptr);  // any pointer may be null
    // The rest of the block changes nothing.
    Render(song.get(), Block - 1);
    ornavel_fc_position(song.get(), &entry, &row, &speed);
    EXPECT_EQ(3, row);
}

TEST(FcLoops, CountTheWrapsOfTheBlocksMixed)
{
    // ConstantVoices wraps every 96 ticks: at ticks 97, 193, 289 (the first
    // tick starts the song and is no wrap). n blocks make floor(12.5 n)
    // ticks (see FcPosition): 87 after 7 blocks, 100 after 8, 200 after 16,
    // 287 after 23, 300 after 24.
    const struct {
        size_t blocks;
        uint64_t loops;
    } cases[] = {{7, 0}, {8, 1}, {16, 2}, {23, 2}, {24, 3}};
    for (const auto& c : cases) {
        Song song = Open(ConstantVoices(1).Build());
        EXPECT_EQ(0u, ornavel_fc_loops(song.get()));
        Render(song.get(), c.blocks * Block);
        EXPECT_EQ(c.loops, ornavel_fc_loops(song.get())) << c.blocks << " blocks";
    }
    // A jump to entry 0 after the first block: its first tick (tick 13, with
    // the second block) is no wrap; the next wrap is 96 ticks later, at tick
    // 109, and 16 blocks make 200 ticks.
    Song song = Open(ConstantVoices(1).Build());
    Render(song.get(), Block);
    ASSERT_EQ(0, ornavel_fc_jump(song.get(), 0));
    Render(song.get(), 15 * Block);
    EXPECT_EQ(1u, ornavel_fc_loops(song.get()));
}

TEST(FcJump, TakesEffectFromTheNextBlock)
{
    const Bytes module = TwoEntries().Build();
    Song plain = Open(module);
    const std::vector<int16_t> reference = Render(plain.get(), Block);
    plain.reset();
    Song song = Open(module);
    std::vector<int16_t> s = Render(song.get(), 100);
    ASSERT_EQ(0, ornavel_fc_jump(song.get(), 1));
    const std::vector<int16_t> rest = Render(song.get(), 2 * Block - 100);
    s.insert(s.end(), rest.begin(), rest.end());
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), s.begin()));
    // The first tick of the next block (tick 13) starts entry 1 and its note.
    ExpectNotes(s, {{0, 1024}, {Block, 512}});
    int entry = -1;
    ornavel_fc_position(song.get(), &entry, nullptr, nullptr);
    EXPECT_EQ(1, entry);
}

// Songs of their own: what each makes is what it makes alone, whatever the
// others do meanwhile.
struct SongSetting {
    Bytes module;
    int stereo;
    unsigned voices;
    int start;
    size_t channels() const { return stereo < 0 ? 1 : 2; }
};

Song OpenSetting(const SongSetting& s)
{
    Song song = Open(s.module);
    EXPECT_EQ(0, ornavel_fc_set_stereo(song.get(), s.stereo));
    EXPECT_EQ(0, ornavel_fc_set_voices(song.get(), s.voices));
    if (s.start > 0) {
        EXPECT_EQ(0, ornavel_fc_set_start(song.get(), s.start));
    }
    return song;
}

std::vector<SongSetting> ThreeSettings()
{
    return {
        {BuiltInModule(), -1, 0xF, 0},
        {TwoEntries().Build(), 50, 0xF, 1},
        {BuiltInModule(), 100, 0x9, 0},  // the same module as the first, set up otherwise
    };
}

// The first `frames` frames of each setting's song, each song opened on its own.
std::vector<std::vector<int16_t>> RenderEachAlone(const std::vector<SongSetting>& settings,
                                                  size_t frames)
{
    std::vector<std::vector<int16_t>> alone;
    for (const SongSetting& s : settings) {
        Song song = OpenSetting(s);
        alone.push_back(Render(song.get(), frames, s.channels()));
    }
    return alone;
}

TEST(FcSongs, InterleavedCallByCallEachMakesWhatItMakesAlone)
{
    const std::vector<SongSetting> settings = ThreeSettings();
    const size_t total = 3 * Block + 777;
    const std::vector<std::vector<int16_t>> alone = RenderEachAlone(settings, total);
    std::vector<Song> songs;
    for (const SongSetting& s : settings) songs.push_back(OpenSetting(s));
    std::vector<std::vector<int16_t>> together(settings.size());
    std::vector<size_t> done(settings.size(), 0);
    for (size_t round = 0, busy = settings.size(); busy > 0; ++round) {
        busy = 0;
        for (size_t i = 0; i < settings.size(); ++i) {
            if (done[i] == total) continue;
            // A size of its own for each song and round.
            const size_t n = std::min(total - done[i], 1 + (round * 7919 + i * 104729) % 5000);
            const std::vector<int16_t> piece = Render(songs[i].get(), n, settings[i].channels());
            together[i].insert(together[i].end(), piece.begin(), piece.end());
            done[i] += n;
            ++busy;
        }
        // Asking about one song changes no other.
        ornavel_fc_frames_of_passes(songs[round % songs.size()].get(), 3);
    }
    for (size_t i = 0; i < settings.size(); ++i) {
        EXPECT_TRUE(alone[i] == together[i]) << "song " << i;
    }
    // Closing one leaves the others going.
    songs[0].reset();
    const std::vector<int16_t> more = Render(songs[1].get(), 1000, settings[1].channels());
    Song again = OpenSetting(settings[1]);
    const std::vector<int16_t> reference =
        Render(again.get(), total + 1000, settings[1].channels());
    EXPECT_TRUE(std::equal(more.begin(), more.end(),
                           reference.begin() + ptrdiff_t(total * settings[1].channels())));
}

TEST(FcSongs, OnThreadsOfTheirOwnEachMakesWhatItMakesAlone)
{
    const std::vector<SongSetting> settings = ThreeSettings();
    const size_t total = 6 * Block + 5;
    const std::vector<std::vector<int16_t>> alone = RenderEachAlone(settings, total);
    std::vector<std::vector<int16_t>> made(settings.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < settings.size(); ++i) {
        threads.emplace_back([&, i] {
            // Each thread opens, renders and closes its own song.
            const SongSetting& s = settings[i];
            ornavel_fc* song = ornavel_fc_open(s.module.data(), s.module.size(), nullptr, 0);
            if (!song) return;
            ornavel_fc_set_stereo(song, s.stereo);
            ornavel_fc_set_voices(song, s.voices);
            if (s.start > 0) ornavel_fc_set_start(song, s.start);
            std::vector<int16_t> out(total * s.channels());
            for (size_t done = 0; done < total;) {
                const size_t n = std::min(total - done, size_t(1 + (done * 31) % 3000));
                ornavel_fc_render(song, out.data() + done * s.channels(), n);
                done += n;
            }
            ornavel_fc_frames_of_passes(song, 2);
            ornavel_fc_close(song);
            made[i] = std::move(out);
        });
    }
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < settings.size(); ++i) {
        EXPECT_TRUE(alone[i] == made[i]) << "song " << i;
    }
}

TEST(FcVersion, IsTheProjectsVersion) { EXPECT_STREQ(ORNAVEL_VERSION, ornavel_fc_version()); }

TEST(FcNullSong, IsAcceptedEverywhere)
{
    int16_t out[2] = {7, 7};
    EXPECT_EQ(0u, ornavel_fc_render(nullptr, out, 2));
    EXPECT_EQ(7, out[0]);
    EXPECT_EQ(-1, ornavel_fc_set_stereo(nullptr, 0));
    EXPECT_EQ(-1, ornavel_fc_set_voices(nullptr, 1));
    EXPECT_EQ(-1, ornavel_fc_set_start(nullptr, 0));
    EXPECT_EQ(-1, ornavel_fc_jump(nullptr, 0));
    EXPECT_EQ(0u, ornavel_fc_pass_frames(nullptr));
    EXPECT_EQ(0u, ornavel_fc_frames_of_passes(nullptr, 3));
    EXPECT_EQ(0, ornavel_fc_entry_count(nullptr));
    EXPECT_EQ(0u, ornavel_fc_loops(nullptr));
    EXPECT_EQ(0, ornavel_fc_voice_level(nullptr, 0));
    int entry = 5;
    ornavel_fc_position(nullptr, &entry, nullptr, nullptr);
    EXPECT_EQ(0, entry);
    ornavel_fc_close(nullptr);
    Song song = Open(ConstantVoices(1).Build());
    EXPECT_EQ(0u, ornavel_fc_render(song.get(), nullptr, 5));
}

}  // namespace
