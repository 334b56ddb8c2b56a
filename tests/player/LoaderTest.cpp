// The loader: counts, layouts of samples and waveforms, the start state, the
// fixed tables, and the checked entry that refuses malformed modules.
#include <cstring>
#include <string>

#include "player/PlayerTestSupport.h"

using testmodule::Bytes;
using testmodule::Entry;
using testmodule::Module;
using testmodule::Pattern;

namespace {

using LoaderTest = PlayerTest;
using BuiltInTablesTest = PlayerTest;
using CheckedLoaderTest = PlayerTest;

// Builds small modules in memory, loads them and compares the player's song tables with values
// worked out by hand. Most tests start from SmallModule, change a field or a size, run PlayerInit
// and a load function, and then read the counts, directory entries and sample bytes in the shared
// `player`. Load does these steps in one call through the checked entry; tests that patch the
// built bytes spell them out. For refused modules, BadImage makes the malformed image and
// NothingLoaded looks for tables that are still empty. The BuiltInTablesTest cases compare
// constant tables and load nothing.
Bytes Load(const Module& m, int expected = 0)
{
    PlayerInit(player, &fakeOutputMaker);
    Bytes image = m.Build();
    ModuleProblem problem;
    EXPECT_EQ(expected, PlayerLoadModuleChecked(player, image.data(), image.size(), &problem))
        << problem.text;
    return image;
}

// A 1.3 module with one entry, one pattern, one frequency and one volume
// sequence, and one sample of 4 words at its very end.
Module SmallModule()
{
    // Built as it stands, the image has 100 + 13 + 64 + 64 + 64 = 305 bytes before the sample
    // data, then 8 sound bytes and 2 further ones, 315 in all. The refusal cases below count on
    // these sizes.
    Module m;
    m.sequence = {Entry({0, 0, 0, 0})};
    m.patterns = {Pattern({{0x18, 0x00}})};
    m.frequencySequences = {{0xE2, 0x00, 0x00, 0xE1}};
    m.volumeSequences = {testmodule::Instrument(1, 0, 0, 0, 0, {0x40, 0xE1})};
    m.samples[0] = {4, 0, 4, {1, 2, 3, 4, 5, 6, 7, 8}};
    return m;
}

// Slot 255 of both sequence tables is looked at because a successful load puts 0xE1 there, however
// few sequences the module has. A zero shows that the load stopped before that step.
bool NothingLoaded()
{
    const SongTables& t = player->songTables;
    for (const SampleEntry& e : t.sampleDirectory) {
        if (e.offset || e.length || e.loopStart || e.loopLength) return false;
    }
    for (uint8_t b : t.patterns) {
        if (b) return false;
    }
    return t.moduleLoaded == 0 && t.sequenceCount == 0 && t.patternCount == 0 &&
           t.volumeSequenceCount == 0 && t.frequencySequenceCount == 0 &&
           t.frequencySequences[255 * 64] == 0 && t.volumeSequences[255 * 64] == 0 &&
           t.sequenceTable[0].voice[0].pattern == 0;
}

}  // namespace

TEST_F(LoaderTest, ReadsBigEndianFields)
{
    const uint8_t bytes[] = {0x12, 0x34, 0xFF, 0xFE};
    EXPECT_EQ(0x1234, ReadU16BE(bytes));
    EXPECT_EQ(0xFFFE, ReadU16BE(bytes + 2));
    EXPECT_EQ(0x1234FFFE, ReadU32BE(bytes));
    // 0xFFFFFFC0 is -64 in 32-bit two's complement, the same size that the negative pattern count
    // case writes into its header.
    const uint8_t negative[] = {0xFF, 0xFF, 0xFF, 0xC0};
    EXPECT_EQ(-64, ReadU32BE(negative));
}

TEST_F(LoaderTest, UnknownMagicLeavesEveryTableCleared)
{
    PlayerInit(player, &fakeOutputMaker);
    Bytes image = SmallModule().Build();
    // Overwritten after Build, so the rest of the image stays well formed and the refusal can come
    // from these four bytes alone.
    std::memcpy(image.data(), "ABCD", 4);
    EXPECT_EQ(1, PlayerLoadModule(player, image.data()));
    ModuleProblem problem;
    EXPECT_EQ(1, PlayerLoadModuleChecked(player, image.data(), image.size(), &problem));
    EXPECT_NE(nullptr, std::strstr(problem.text, "ABCD")) << problem.text;
    // Looked at after both entries have run, so a table filled by either of them would show.
    EXPECT_TRUE(NothingLoaded());
}

TEST_F(LoaderTest, UncheckedLoadOfAWellFormedModuleWorks)
{
    PlayerInit(player, &fakeOutputMaker);
    Bytes image = SmallModule().Build();
    // This entry is not told the image's size and cannot notice a block that runs past the end, so
    // it must be given a whole, well-formed module.
    EXPECT_EQ(0, PlayerLoadModule(player, image.data()));
    EXPECT_EQ(1, player->songTables.isVersion13);
    EXPECT_EQ(1, player->songTables.sequenceCount);
    EXPECT_EQ(0x18, player->songTables.patterns[0]);
    EXPECT_EQ(0xE2, player->songTables.frequencySequences[0]);
    EXPECT_EQ(8, player->songTables.sampleMemory[7]);
}

// One row of the count table. sequenceSize replaces the header field alone: the entries and the
// blocks behind them stay where Build put them, so the field may disagree with what the image
// holds.
struct CountCase {
    bool version14;
    int entries;            // entries the module holds
    uint32_t sequenceSize;  // written to the size field; 0 keeps 13 * entries
    int expectedCount;
};

// GoogleTest finds this overload through the argument's type and prints its text for a parameter
// instead of the raw bytes.
void PrintTo(const CountCase& c, std::ostream* out)
{
    *out << (c.version14 ? "1.4" : "1.3") << " module of " << c.entries << " entries, size field ";
    if (c.sequenceSize) {
        *out << c.sequenceSize;
    } else {
        *out << "13 * entries";
    }
    *out << ", count " << c.expectedCount;
}

// PlayerTest is already a complete fixture, so the parameter comes in through WithParamInterface
// as a second base.
class LoaderCounts : public PlayerTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(LoaderCounts, SequenceCountFollowsTheVersionsRule)
{
    const CountCase c = GetParam();
    Module m = SmallModule();
    m.version14 = c.version14;
    m.sequence.clear();
    for (int j = 0; j < c.entries; ++j) {
        // Two marks tell the entries apart. The pattern is the low byte of j, and voice 3's sound
        // transpose is j + 1, so that entry 0 differs from a cleared one. An entry beyond the
        // expected count that was copied by mistake would therefore show a nonzero transpose.
        m.sequence.push_back(
            Entry({uint8_t(j), 0, 0, 0}, 0, {0, 0, 0, 0}, {0, 0, 0, int8_t(j + 1)}));
    }
    PlayerInit(player, &fakeOutputMaker);
    Bytes image = m.Build();
    if (c.sequenceSize) testmodule::Put32(image, 4, c.sequenceSize);
    ModuleProblem problem;
    ASSERT_EQ(0, PlayerLoadModuleChecked(player, image.data(), image.size(), &problem)) << problem.text;
    EXPECT_EQ(c.expectedCount, player->songTables.sequenceCount);
    // The song position starts one past the last counted entry, not at 0.
    EXPECT_EQ(c.expectedCount, player->songTables.songPosition);
    for (int j = 0; j < 256; ++j) {
        const SequenceEntry& e = player->songTables.sequenceTable[j];
        if (j < c.expectedCount) {
            EXPECT_EQ(uint8_t(j), e.voice[0].pattern) << "entry " << j;
            EXPECT_EQ(int8_t(j + 1), e.voice[3].soundTranspose) << "entry " << j;
        } else {
            EXPECT_EQ(0, e.voice[3].soundTranspose) << "entry " << j;
        }
    }
}

// A 1.3 count is the size divided by 13, rounded down, with its low 8 bits kept. 860 is 66 * 13 +
// 2 and 870 is 66 * 13 + 12, so both give 66; 300 entries give 300 - 256 = 44, and 256 give 0,
// which still loads. The 1.4 cases keep their count, and 256 is the most that version may have.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderCounts,
    ::testing::Values(CountCase{false, 66, 0, 66},            // 858 bytes
                      CountCase{false, 66, 860, 66},          // remainder ignored
                      CountCase{false, 67, 13 * 67 - 1, 66},  // incomplete last entry not read
                      CountCase{false, 256, 0, 0},            // 1.3 keeps the low 8 bits
                      CountCase{false, 300, 0, 44},
                      CountCase{true, 256, 0, 256},  // 1.4 takes the count whole
                      CountCase{true, 3, 0, 3}));

TEST_F(LoaderTest, AreaCountsAreTruncatedAndKeepTheirLow8Bits)
{
    Module m = SmallModule();
    // The patterns begin with different bytes, so the value at 64 shows that the second one was
    // copied and the value at 128 that the third was left out.
    m.patterns = {Pattern({{1, 1}}), Pattern({{2, 2}}), Pattern({{3, 3}})};
    Bytes image = m.Build();
    testmodule::Put32(image, 12, 130);  // two whole patterns and two bytes
    PlayerInit(player, &fakeOutputMaker);
    ModuleProblem problem;
    ASSERT_EQ(0, PlayerLoadModuleChecked(player, image.data(), image.size(), &problem)) << problem.text;
    EXPECT_EQ(2, player->songTables.patternCount);
    EXPECT_EQ(2, player->songTables.patterns[64]);
    EXPECT_EQ(0, player->songTables.patterns[128]);  // the third pattern is not read
    EXPECT_EQ(1, player->songTables.frequencySequenceCount);
    EXPECT_EQ(1, player->songTables.volumeSequenceCount);
}

TEST_F(LoaderTest, StartingSpeedComesFromTheFirstEntry)
{
    const struct {
        uint8_t speedByte;
        uint8_t expected;
    } cases[] = {{0, 3}, {6, 6}, {1, 1}, {255, 255}};
    // A speed byte of 0 stands for speed 3; the other values tried here are taken as they are, up
    // to 255.
    for (const auto& c : cases) {
        Module m = SmallModule();
        // The second entry's speed of 9 would turn up in the result if the loader read the wrong
        // entry.
        m.sequence = {Entry({0, 0, 0, 0}, c.speedByte), Entry({0, 0, 0, 0}, 9)};
        Load(m);
        EXPECT_EQ(c.expected, player->songTables.speed) << int(c.speedByte);
        // The counter starts at 1 for each of these speeds, not at the speed itself.
        EXPECT_EQ(1, player->songTables.speedCounter);
        EXPECT_EQ(2, player->songTables.songPosition);
    }
}

TEST_F(LoaderTest, VoicesStartSoThatTheFirstTickTakesUpEntryZero)
{
    Load(SmallModule());
    const SongTables& t = player->songTables;
    // Slot 255 holds a sequence that begins with 0xE1. Both sequence pointers of a voice start
    // there, so they point into the tables before any note has been taken up.
    EXPECT_EQ(0xE1, t.volumeSequences[255 * 64]);
    EXPECT_EQ(0xE1, t.frequencySequences[255 * 64]);
    for (const VoiceState& v : t.voices) {
        // A pattern is 32 rows of two bytes, so position 64 is its end and no row of it is left to
        // play.
        EXPECT_EQ(64u, v.patternPos);
        EXPECT_EQ(1, v.volumeSpeed);
        EXPECT_EQ(1, v.volumeCounter);
        EXPECT_EQ(t.volumeSequences + 255 * 64, v.volumeSeq);
        EXPECT_EQ(t.frequencySequences + 255 * 64, v.freqSeq);
        EXPECT_EQ(0, v.currentVolume);
        EXPECT_EQ(0, v.note);
        EXPECT_EQ(0, v.freqSeqPos);
        EXPECT_EQ(0, v.slideToggle);
    }
}

TEST_F(LoaderTest, SampleLayoutOfVersion13FollowsTheWorkedExample)
{
    // A sample longer than one word takes 2 * length + 2 bytes. Sample 0 takes 202 and sample 3
    // takes 102, so the waveforms begin at 304. Samples 1 and 2, with one word and none, take no
    // room and share the offset of sample 3.
    Module m = SmallModule();
    m.samples = {};
    m.samples[0] = {100, 10, 20, {}};
    m.samples[1] = {1, 0, 1, {}};
    m.samples[2] = {0, 0, 0, {}};
    m.samples[3] = {50, 4, 6, {}};
    // The bytes count up from 1 in sample 0 and from 0x80 in sample 3, so a copy shifted by even
    // one byte gives other values below.
    for (int i = 0; i < 200; ++i) m.samples[0].data.push_back(uint8_t(i + 1));
    for (int i = 0; i < 100; ++i) m.samples[3].data.push_back(uint8_t(0x80 + i));
    Load(m);
    const SampleEntry* d = player->songTables.sampleDirectory;
    const uint32_t offsets[10] = {0, 202, 202, 202, 304, 304, 304, 304, 304, 304};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(offsets[i], d[i].offset) << "sample " << i;
    EXPECT_EQ(100, d[0].length);
    EXPECT_EQ(10, d[0].loopStart);
    EXPECT_EQ(20, d[0].loopLength);
    EXPECT_EQ(1, d[1].length);
    EXPECT_EQ(50, d[3].length);
    EXPECT_EQ(4, d[3].loopStart);
    EXPECT_EQ(6, d[3].loopLength);

    // Directory entries 10 to 56 are the 47 built-in waveforms, packed without gaps: 304 + 32 =
    // 336 for the second, and 304 + 32 * 32 = 1328 for the first of the short ones.
    EXPECT_EQ(304u, d[10].offset);
    EXPECT_EQ(336u, d[11].offset);
    EXPECT_EQ(1328u, d[10 + 32].offset);
    EXPECT_EQ(8, d[10 + 32].length);
    // 32 waveforms of 32 bytes, 8 of 16, then 32 16 32 32 16 16 bytes.
    EXPECT_EQ(304u + 1024 + 128 + 32 + 16 + 32 + 32 + 16 + 16, d[10 + 46].offset);
    // 24 words are 48 bytes, so the last waveform runs from 1600 to 1648, which is 304 + 1344, the
    // size compared at the end.
    EXPECT_EQ(24, d[10 + 46].length);
    EXPECT_EQ(0, d[10 + 46].loopStart);
    EXPECT_EQ(24, d[10 + 46].loopLength);
    for (int n = 57; n < 128; ++n) {
        EXPECT_EQ(0u, d[n].offset) << n;
        EXPECT_EQ(0, d[n].length) << n;
        EXPECT_EQ(0, d[n].loopLength) << n;
    }

    const int8_t* mem = player->songTables.sampleMemory;
    EXPECT_EQ(1, mem[0]);
    // Sample 0 has its last sound byte at 199, and its two further bytes at 200 and 201. Sample 3
    // begins at 202 and has its last sound byte at 202 + 99 = 301.
    EXPECT_EQ(int8_t(200), mem[199]);
    EXPECT_EQ(int8_t(0x80), mem[202]);
    EXPECT_EQ(int8_t(0x80 + 99), mem[301]);
    EXPECT_EQ(0, std::memcmp(mem + 304, BuiltInWaveforms, 1344));
}

TEST_F(LoaderTest, SampleBytesPastTheImageReadAsZeroNotLeftOvers)
{
    // The sample ends the file without the two further bytes.
    Module m = SmallModule();
    m.extraSampleBytes = false;
    PlayerInit(player, &fakeOutputMaker);
    // The memory is filled with 0x55 first; in memory that is already zero, two bytes the loader
    // never wrote would look the same as two it cleared.
    std::memset(player->songTables.sampleMemory, 0x55, sizeof player->songTables.sampleMemory);
    Bytes image = m.Build();
    // Makes sure that the image ends with the eighth sound byte, so that bytes 8 and 9 have no
    // source in it.
    ASSERT_EQ(m.sampleOffset + 8, image.size());
    ModuleProblem problem;
    ASSERT_EQ(0, PlayerLoadModuleChecked(player, image.data(), image.size(), &problem)) << problem.text;
    const int8_t* mem = player->songTables.sampleMemory;
    EXPECT_EQ(8, mem[7]);
    EXPECT_EQ(0, mem[8]);
    EXPECT_EQ(0, mem[9]);
    // The two missing bytes still count in the layout: 2 * 4 + 2 = 10.
    EXPECT_EQ(10u, player->songTables.sampleDirectory[10].offset);
    EXPECT_EQ(0, std::memcmp(mem + 10, BuiltInWaveforms, 1344));
}

TEST_F(LoaderTest, Version14WaveformLengths)
{
    Module m = SmallModule();
    m.version14 = true;
    m.samples[0] = {8, 0, 8, {}};  // 16 bytes and 2 further: S = 18
    m.waveLengths[0] = 200;        // counts as 128 words
    m.waveLengths[1] = 1;          // occupies nothing
    m.waveLengths[2] = 4;
    m.waveLengths[79] = 2;
    // The data holds just what the lengths take up: 256 bytes for waveform 0 after its cut to 128
    // words, none for waveform 1, 8 for waveform 2 and 4 for waveform 79.
    for (int i = 0; i < 256; ++i) m.waveData.push_back(uint8_t(i));
    for (int i = 0; i < 8; ++i) m.waveData.push_back(uint8_t(0xA0 + i));
    for (int i = 0; i < 4; ++i) m.waveData.push_back(uint8_t(0xC0 + i));
    Load(m);
    const SampleEntry* d = player->songTables.sampleDirectory;
    EXPECT_EQ(0, player->songTables.isVersion13);
    EXPECT_EQ(18u, d[10].offset);
    EXPECT_EQ(128, d[10].length);
    EXPECT_EQ(0, d[10].loopStart);
    EXPECT_EQ(128, d[10].loopLength);
    // 18 + 256 = 274. Waveforms get no two further bytes, and since waveform 1 takes no room,
    // waveform 2 has the same offset and ends at 274 + 8 = 282.
    EXPECT_EQ(274u, d[11].offset);
    EXPECT_EQ(1, d[11].length);
    EXPECT_EQ(1, d[11].loopLength);
    EXPECT_EQ(274u, d[12].offset);
    EXPECT_EQ(4, d[12].length);
    EXPECT_EQ(282u, d[13].offset);
    EXPECT_EQ(0, d[13].length);
    // The waveforms between 2 and 79 have length 0, so the offset is still 282 here and the last
    // byte lands at 285.
    EXPECT_EQ(282u, d[10 + 79].offset);
    EXPECT_EQ(2, d[10 + 79].length);
    EXPECT_EQ(0, d[90].length);  // past the 80 waveforms
    const int8_t* mem = player->songTables.sampleMemory;
    EXPECT_EQ(0, mem[18]);
    EXPECT_EQ(int8_t(255), mem[18 + 255]);
    EXPECT_EQ(int8_t(0xA0), mem[274]);
    EXPECT_EQ(int8_t(0xC3), mem[285]);
}

TEST_F(LoaderTest, Version14SoundDataAreCutAfter81920Bytes)
{
    Module m = SmallModule();
    m.version14 = true;
    m.samples[0] = {40000, 0, 40000, Bytes(80000, 0x11)};  // S = 80002
    for (int k = 0; k < 9; ++k) {
        m.waveLengths[size_t(k)] = 128;
        // The high four bits name the waveform and the low four the place in it, so one byte is
        // enough to tell where it came from.
        for (int i = 0; i < 256; ++i) m.waveData.push_back(uint8_t(k * 16 + (i & 15)));
    }
    Load(m);
    const SampleEntry* d = player->songTables.sampleDirectory;
    // 81920 - 81794 leaves room for 126 of this waveform's 256 bytes. The cut applies to the
    // copied bytes; the directory keeps its offsets and lengths.
    EXPECT_EQ(80002u + 7 * 256, d[17].offset);  // 81794: straddles the end
    EXPECT_EQ(80002u + 8 * 256, d[18].offset);  // 82050: wholly past it, kept as computed
    EXPECT_EQ(128, d[18].length);
    // Byte 125 of waveform 7 is the last byte that fits.
    EXPECT_EQ(int8_t(7 * 16 + (125 & 15)), player->songTables.sampleMemory[81919]);
}

TEST_F(BuiltInTablesTest, WaveLengths)
{
    // The lengths are in words and add up to 672, which makes the 1344 bytes that the layout tests
    // compare.
    for (int k = 0; k < 47; ++k) {
        int expected = k < 32                            ? 16
                       : k < 40                          ? 8
                       : (k == 41 || k == 44 || k == 45) ? 8
                       : k == 46                         ? 24
                                                         : 16;
        EXPECT_EQ(expected, BuiltInWaveLengths[k]) << k;
    }
}

TEST_F(BuiltInTablesTest, WaveformsFollowTheirRules)
{
    // Finds waveform k by adding up the lengths before it, two bytes to a word; waveform 32 starts
    // at 1024. The bytes are read as unsigned so that they compare equal to constants such as
    // 0x80.
    auto wave = [](int k) {
        int at = 0;
        for (int j = 0; j < k; ++j) at += 2 * BuiltInWaveLengths[j];
        return reinterpret_cast<const uint8_t*>(BuiltInWaveforms) + at;
    };
    const uint8_t first[16] = {0xC0, 0xC0, 0xD0, 0xD8, 0xE0, 0xE8, 0xF0, 0xF8,
                               0x00, 0xF8, 0xF0, 0xE8, 0xE0, 0xD8, 0xD0, 0xC8};
    const uint8_t second[16] = {0x3F, 0x37, 0x2F, 0x27, 0x1F, 0x17, 0x0F, 0x07,
                                0xFF, 0x07, 0x0F, 0x17, 0x1F, 0x27, 0x2F, 0x37};
    const uint8_t run[15] = {0xC0, 0xB8, 0xB0, 0xA8, 0xA0, 0x98, 0x90, 0x88,
                             0x80, 0x88, 0x90, 0x98, 0xA0, 0xA8, 0xB0};
    // These 16 waveforms share their first half. In the second half the first k bytes come from
    // `run` and the rest from `second`: k = 0 is `second` throughout, and k = 15 keeps just its
    // last byte, which is why `run` needs no sixteenth value.
    for (int k = 0; k < 16; ++k) {
        const uint8_t* w = wave(k);
        for (int j = 0; j < 16; ++j) EXPECT_EQ(first[j], w[j]) << k << ":" << j;
        for (int j = 0; j < 16; ++j)
            EXPECT_EQ(j < k ? run[j] : second[j], w[16 + j]) << k << ":" << j;
    }
    // Pulse waves with k low bytes and then high ones: 16 of each at k = 16, 29 against 3 at k =
    // 29.
    for (int k = 16; k < 30; ++k) {
        for (int j = 0; j < 32; ++j) EXPECT_EQ(j < k ? 0x81 : 0x7F, wave(k)[j]) << k << ":" << j;
    }
    // The same shape, but the low level is 0x80, the lowest signed byte, instead of 0x81, so these
    // two need a loop of their own.
    for (int k = 30; k < 32; ++k) {
        for (int j = 0; j < 32; ++j) EXPECT_EQ(j < k ? 0x80 : 0x7F, wave(k)[j]) << k << ":" << j;
    }
    // The low part shrinks by one byte at a time but stops at 2, so waveforms 38 and 39 are alike
    // and a plain 40 - k would not fit the last one.
    const int lows[8] = {8, 7, 6, 5, 4, 3, 2, 2};
    for (int k = 32; k < 40; ++k) {
        for (int j = 0; j < 16; ++j) EXPECT_EQ(j < lows[k - 32] ? 0x80 : 0x7F, wave(k)[j]) << k;
    }
    // A ramp in steps of 8, except at its ends: 0x80 stands twice at the start, and the last value
    // is 0x7F, not 0x78.
    const uint8_t w40[32] = {0x80, 0x80, 0x90, 0x98, 0xA0, 0xA8, 0xB0, 0xB8, 0xC0, 0xC8, 0xD0,
                             0xD8, 0xE0, 0xE8, 0xF0, 0xF8, 0x00, 0x08, 0x10, 0x18, 0x20, 0x28,
                             0x30, 0x38, 0x40, 0x48, 0x50, 0x58, 0x60, 0x68, 0x70, 0x7F};
    const uint8_t w41[16] = {0x80, 0x80, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0,
                             0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};
    EXPECT_EQ(0, std::memcmp(w40, wave(40), 32));
    EXPECT_EQ(0, std::memcmp(w41, wave(41), 16));
    // Waveform 46 is the ramp of 40 followed by that of 41, 32 + 16 = 48 bytes.
    EXPECT_EQ(0, std::memcmp(w40, wave(46), 32));
    EXPECT_EQ(0, std::memcmp(w41, wave(46) + 32, 16));
    const uint8_t w44[16] = {0x00, 0x00, 0x40, 0x60, 0x7F, 0x60, 0x40, 0x20,
                             0x00, 0xE0, 0xC0, 0xA0, 0x80, 0xA0, 0xC0, 0xE0};
    EXPECT_EQ(0, std::memcmp(w44, wave(44), 16));
    EXPECT_EQ(0, std::memcmp(w44, wave(45), 16));
    EXPECT_EQ(0x66, wave(42)[7]);
    EXPECT_EQ(0x61, wave(42)[8]);
    EXPECT_EQ(0x8A, wave(42)[31]);
    EXPECT_EQ(0x5B, wave(43)[8]);
    EXPECT_EQ(0xF8, wave(43)[17]);
    EXPECT_EQ(0x83, wave(43)[31]);
}

TEST_F(BuiltInTablesTest, Periods)
{
    // The period halves every twelve entries at first: 1712, 856, 428 and 214 at 0, 12, 24 and 36.
    // It is 113 at 47, 48 and 59, then jumps up to 3424 at 60 and 6848 at 72, and comes back to
    // 1712 at 84. The table is therefore not in falling order.
    const struct {
        int index;
        int period;
    } cases[] = {{0, 1712}, {11, 906}, {12, 856},  {24, 428},  {35, 226},  {36, 214},  {47, 113},
                 {48, 113}, {59, 113}, {60, 3424}, {71, 1812}, {72, 6848}, {83, 3624}, {84, 1712},
                 {95, 906}, {96, 856}, {107, 453}, {108, 428}, {119, 226}, {120, 214}, {127, 143}};
    for (const auto& c : cases) EXPECT_EQ(c.period, PeriodTable[c.index]) << c.index;
}

// `what` is both the printed name and the key by which BadImage picks its change, so a row of the
// table and its branch there must use the same words. A name without a branch yields a well-formed
// module, and the test then fails.
struct BadCase {
    const char* what;
    int expectedResult;
    const char* expectedText;  // a part of the problem's text
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.what; }

class CheckedLoader : public PlayerTest, public ::testing::WithParamInterface<BadCase> {};

// Builds the case's module: the small module, padded to 1000 bytes, with one
// field or size changed.
Bytes BadImage(const std::string& what)
{
    Module m = SmallModule();
    // Has to be set before Build, since a 1.4 header is 180 bytes long instead of 100 and moves
    // all the blocks.
    if (what == "v14 waveforms past the end" || what == "v14 300 entries") m.version14 = true;
    if (what == "v14 waveforms past the end") {
        m.waveLengths[0] = 16;
        m.waveData = Bytes(30, 1);  // two bytes short
    }
    if (what == "v14 300 entries") m.sequence.resize(300);
    if (what == "v13 samples over 80576") {
        m.samples[1] = {40287, 0, 1, Bytes(80574, 3)};  // 80576 bytes by the rule, plus 10
    }
    Bytes image = m.Build();
    // These images keep their built size. Growing to 1000 bytes would supply the two missing
    // waveform bytes, and shrinking to 1000 would cut the two larger modules.
    if (what == "v14 waveforms past the end" || what == "v14 300 entries" ||
        what == "v13 samples over 80576") {
        return image;
    }
    if (what == "sample past the end") {
        // 315 - 3 = 312 bytes remain, while the sound runs from 305 to 313. Dropping just the two
        // further bytes would still be accepted.
        image.resize(image.size() - 3);  // the sample's last byte and the two after it
        return image;
    }
    if (what == "short header") {
        // One byte short of the header, but with the magic whole, so the result is 2 and not 1.
        image.resize(99);
        return image;
    }
    if (what == "three bytes") {
        image.resize(3);
        return image;
    }
    image.resize(1000, 0);
    if (what == "patterns past the end") {
        testmodule::Put32(image, 8, 1234);
        testmodule::Put32(image, 12, 640);
    } else if (what == "patterns before the start") {
        testmodule::Put32(image, 8, uint32_t(-8));
    } else if (what == "frequency sequences past the end") {
        testmodule::Put32(image, 16, 990);
    } else if (what == "volume sequences past the end") {
        // The volume sequences start at 241, and 241 + 1280 = 1521 is past 1000.
        testmodule::Put32(image, 28, 64 * 20);
    } else if (what == "sequence past the end") {
        // The sequence starts at 100, and 100 + 910 = 1010 is ten bytes too far.
        testmodule::Put32(image, 4, 13 * 70);
    } else if (what == "sample offset past the end") {
        // 995 + 8 = 1003, so the sound alone is already past the end.
        testmodule::Put32(image, 32, 995);
    } else if (what == "negative 1.3 pattern count") {
        // 255 patterns of 64 bytes are the 16320 bytes named in the expected text.
        testmodule::Put32(image, 12, uint32_t(-64));  // -1 keeps its low 8 bits: 255 patterns
    }
    return image;
}

TEST_P(CheckedLoader, RefusesAndChangesNothing)
{
    const BadCase c = GetParam();
    PlayerInit(player, &fakeOutputMaker);
    Bytes image = BadImage(c.what);
    ModuleProblem problem;
    EXPECT_EQ(c.expectedResult, CheckModuleImage(image.data(), image.size(), &problem));
    EXPECT_NE(nullptr, std::strstr(problem.text, c.expectedText)) << problem.text;
    // Wipes the text of the first call, so that what is found next must have been written by the
    // load itself, with its own terminating zero.
    std::memset(&problem, 'x', sizeof problem);
    EXPECT_EQ(c.expectedResult, PlayerLoadModuleChecked(player, image.data(), image.size(), &problem));
    EXPECT_NE(nullptr, std::strstr(problem.text, c.expectedText)) << problem.text;
    EXPECT_EQ(nullptr, std::strchr(problem.text, '\n'));
    EXPECT_TRUE(NothingLoaded());
    EXPECT_EQ(0, player->songTables.sampleMemory[0]);
}

// In these rows 1 means that no known magic was found, and 2 that the magic is known but the sizes
// or offsets do not fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckedLoader,
    ::testing::Values(
        BadCase{"three bytes", 1, "3 bytes"},
        BadCase{"short header", 2, "the 99-byte module is shorter than its 100-byte header"},
        BadCase{
            "patterns past the end", 2,
            "pattern data at offset 1234 (640 bytes) ends past the end of the 1000-byte module"},
        BadCase{"patterns before the start", 2,
                "pattern data at offset -8 (64 bytes) begins before"},
        BadCase{"frequency sequences past the end", 2,
                "frequency sequences at offset 990 (64 bytes) ends past the end"},
        BadCase{"volume sequences past the end", 2, "volume sequences at offset"},
        BadCase{"sequence past the end", 2, "sequence at offset 100 (910 bytes) ends past"},
        BadCase{"sample offset past the end", 2, "sample data at offset 995 (8 bytes) ends past"},
        BadCase{"sample past the end", 2, "(8 bytes) ends past the end"},
        BadCase{"negative 1.3 pattern count", 2, "(16320 bytes)"},
        BadCase{"v13 samples over 80576", 2, "80586 bytes, more than the 80576"},
        BadCase{"v14 waveforms past the end", 2, "waveform data at offset"},
        BadCase{"v14 300 entries", 2, "300 entries is more than the 256"}));

TEST_F(CheckedLoaderTest, SamplesFillingExactly80576BytesAreAccepted)
{
    Module m = SmallModule();
    m.samples[0] = {40287, 0, 1, Bytes(80574, 3)};  // 2 * 40287 + 2 = 80576
    Bytes image = m.Build();
    ModuleProblem problem;
    EXPECT_EQ(0, CheckModuleImage(image.data(), image.size(), &problem)) << problem.text;
    // An accepted module leaves an empty text, not an untouched one.
    EXPECT_EQ('\0', problem.text[0]);
    PlayerInit(player, &fakeOutputMaker);
    ASSERT_EQ(0, PlayerLoadModuleChecked(player, image.data(), image.size(), &problem));
    // 80576 + 1344 = 81920, the same end at which 1.4 sound data are cut, so the waveforms just
    // fit behind the largest samples allowed.
    EXPECT_EQ(0, std::memcmp(player->songTables.sampleMemory + 80576, BuiltInWaveforms, 1344));
}

TEST_F(CheckedLoaderTest, EmptyBlocksMayLieAnywhere)
{
    Module m = SmallModule();
    m.patterns.clear();
    Bytes image = m.Build();
    // The offset is far past the end, but the block's size is 0, so the check has to pass over
    // empty blocks before it looks at where they lie.
    testmodule::Put32(image, 8, 0x7FFFFFF0);  // no patterns: nothing is read there
    ModuleProblem problem;
    EXPECT_EQ(0, CheckModuleImage(image.data(), image.size(), &problem)) << problem.text;
}
