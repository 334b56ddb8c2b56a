// The assembler against modules worked out byte by byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "asm/AsmTestSupport.h"

namespace {

// The source of a small 1.3 module that uses every code of both sequence
// kinds, and the bytes it must give.
const char* const kSmallV13 = R"(version 1.3
sequence
  p0 1 -2 | 0 | 0 | 0      speed 5
pattern p0
  C-3 ins porta 3
  ---
  F#2 0 portaoff
  0x80 info 0x45
  --- *27
  end
freqseq 0 f
  sound 0 0 change w3 +2 vibrato 2 -3 C-3 bend -1 10 0 wait 4 stop 7 goto f
  l: loop l end
volseq ins speed 2 freq f vibrato 1 2 delay 3
  64 sustain 5 slide -2 10 top: 30 loop top end
sample s
  length 2
  loop 2 1
  tail 11 22
  data 01 02 03 04
)";

ModuleBytes SmallV13Bytes()
{
    ModuleBytes m;
    // Sequence 13 bytes at 100; patterns at 113, frequency sequences at 177,
    // volume sequences at 241, samples at 305 (6 bytes: 4 of data, 2 tail).
    PutHeader(&m, "SMOD", 13, 113, 64, 177, 64, 241, 64, 305, 6);
    m.Put(40, {0x00, 0x02, 0x00, 0x02, 0x00, 0x01});
    m.Put(100, {0x00, 0x01, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05});
    m.Put(113, {0x24, 0x80, 0x00, 0x03, 0x1E, 0x40, 0x80, 0x45});
    m.Put(113 + 62, {0x49, 0x00});
    m.Put(177, {0xE2, 0x00, 0x00, 0xE4, 0x0D, 0x02, 0xE3, 0x02, 0xFD, 0xA4, 0xEA, 0xFF, 0x0A,
                0x00, 0xE8, 0x04, 0xE9, 0x00, 0x00, 0x07, 0xE7, 0x00, 0xE0, 0x16, 0xE1});
    m.Put(241, {0x02, 0x00, 0x01, 0x02, 0x03, 0x40, 0xE8, 0x05, 0xEA, 0xFE, 0x0A, 0x1E, 0xE0, 0x0B,
                0xE1});
    m.Resize(305);
    m.Put(305, {0x01, 0x02, 0x03, 0x04, 0x11, 0x22});
    return m;
}

TEST(FcasmAssembler, SmallV13ModuleMatchesHandWorkedBytes)
{
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(Assemble(kSmallV13, &out, &error)) << error;
    EXPECT_EQ(out, SmallV13Bytes().bytes);
}

const char* const kSmallV14 = R"(version 1.4
sequence
  0 0 0 | 0 0 0 | 0 0 0 | 0 0 0
pattern
  --- *32
freqseq
  sound w0 0 end
volseq freq 0
  64 end
sample a
  length 2
  data 10 20 30 40
waveform sq
  length 2
  data 7F 7F 81 81
waveform 3 big
  length 200
  gen square
waveform one
  length 1
)";

TEST(FcasmAssembler, SmallV14ModuleMatchesHandWorkedBytes)
{
    ModuleBytes m;
    // Header 180 bytes, sequence at 180, patterns 193, frequency sequences
    // 257, volume sequences 321, samples 385 (6 bytes), waveforms at 391.
    PutHeader(&m, "FC14", 13, 193, 64, 257, 64, 321, 64, 385, 391);
    m.Put(40, {0x00, 0x02, 0x00, 0x00, 0x00, 0x01});
    m.Put(100, {0x02, 0x00, 0x00, 0xC8, 0x01});
    m.Resize(257);
    m.Put(257, {0xE2, 0x0A, 0x00, 0xE1});
    m.Put(321, {0x01, 0x00, 0x00, 0x00, 0x00, 0x40, 0xE1});
    m.Resize(385);
    m.Put(385, {0x10, 0x20, 0x30, 0x40, 0x00, 0x00, 0x7F, 0x7F, 0x81, 0x81});
    // Waveform 3: length byte 200 counts as 128 words; a square of one cycle
    // with duty 50 is 128 points of +127 and 128 of -127.
    std::vector<uint8_t> square(256, 0x81);
    std::fill(square.begin(), square.begin() + 128, uint8_t(0x7F));
    m.PutBytes(395, square);
    ASSERT_EQ(m.bytes.size(), 651u);

    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(Assemble(kSmallV14, &out, &error)) << error;
    EXPECT_EQ(out, m.bytes);
}

// The two bytes one pattern row gives, for a table of row texts.
TEST(FcasmAssembler, PatternRows)
{
    struct RowCase {
        const char* row;
        uint8_t note, info;
    } rows[] = {
        {"---", 0x00, 0x00},
        {"--- 5", 0x00, 0x05},
        {"C-1 1", 0x0C, 0x01},
        {"c#1 63", 0x0D, 0x3F},
        {"A-2 0", 0x21, 0x00},
        {"B-3 2 portaon", 0x2F, 0x82},
        {"B-9 0 portaoff", 0x77, 0x40},
        {"--- portaon portaoff", 0x00, 0xC0},
        {"120 info 0x81", 0x78, 0x81},
        {"0x80", 0x80, 0x00},
        {"end", 0x49, 0x00},
        {"end 3", 0x49, 0x03},
        {"D#3 inst", 0x27, 0x07},  // inst is volume sequence 7
    };
    for (const RowCase& c : rows) {
        std::string src =
            std::string("version 1.3\npattern\n  ") + c.row + "\n  --- *31\nvolseq 7 inst\n";
        std::vector<uint8_t> out;
        std::string error;
        ASSERT_TRUE(Assemble(src, &out, &error)) << c.row << ": " << error;
        // No sequence: the pattern begins right after the 100-byte header.
        ASSERT_GE(out.size(), 102u);
        EXPECT_EQ(out[100], c.note) << c.row;
        EXPECT_EQ(out[101], c.info) << c.row;
    }
}

// The value byte of 'porta' is the next row's info byte, whose top two bits
// are that row's flags: 0..31 are kept as they are (the pitch rises), -1..-31
// as 32 + |V| (it falls); nothing else fits.
TEST(FcasmAssembler, PortaCarriesItsValueInTheNextRowsInfoByte)
{
    struct Case {
        const char* value;
        int byte;             // the next row's info byte, or -1: refused
        const char* message;  // the refusal's start, after "test.fcs:3:15: "
    } cases[] = {
        {"0", 0x00, ""},
        {"3", 0x03, ""},
        {"31", 0x1F, ""},
        {"-1", 0x21, ""},
        {"-16", 0x30, ""},
        {"-31", 0x3F, ""},
        {"-0x10", 0x30, ""},
        {"32", -1, "portamento value 32 is kept as a fall of 0: write porta 0; the value is kept"},
        {"37", -1, "portamento value 37 is kept as a fall of 5: write porta -5; the value is kept"},
        {"-32", -1, "portamento value -32 does not fit: the value is kept in the next row's info "
                    "byte, whose top two bits are that row's portamento flags, so only -31..31 "
                    "can be written (0..31 raise the pitch by that much a step, -1..-31 lower "
                    "it)"},
        {"64", -1, "portamento value 64 does not fit"},
        {"-128", -1, "portamento value -128 does not fit"},
        {"255", -1, "portamento value 255 does not fit"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        std::string error;
        const std::string src =
            std::string("version 1.3\npattern\n  G-2 4 porta ") + c.value + "\n  ---\n  end\n";
        const bool ok = Assemble(src, &out, &error);
        if (c.byte < 0) {
            EXPECT_FALSE(ok) << c.value;
            EXPECT_EQ(error.rfind(std::string("test.fcs:3:15: ") + c.message, 0), 0u)
                << c.value << ": " << error;
            continue;
        }
        ASSERT_TRUE(ok) << c.value << ": " << error;
        const uint8_t expected[] = {0x1F, 0x84, 0x00, uint8_t(c.byte), 0x49, 0x00};
        ASSERT_GE(out.size(), 164u);
        EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), out.begin() + 100))
            << c.value;
        for (size_t i = 106; i < 164; ++i) EXPECT_EQ(out[i], 0) << i;
    }
}

// Pitch items of a frequency sequence.
TEST(FcasmAssembler, FrequencySequencePitchValues)
{
    struct Case {
        const char* item;
        uint8_t byte;
    } cases[] = {
        {"0", 0x00},   {"+7", 0x07},  {"12", 0x0C},  {"-1", 0x7F},   {"-12", 0x74}, {"-127", 0x01},
        {"C-3", 0xA4}, {"C-0", 0x80}, {"B-9", 0xF7}, {"0xFF", 0xFF}, {"200", 0xC8}, {"F#2", 0x9E},
    };
    for (const Case& c : cases) {
        std::string src = std::string("version 1.3\nfreqseq\n  ") + c.item + "\n";
        std::vector<uint8_t> out;
        std::string error;
        ASSERT_TRUE(Assemble(src, &out, &error)) << c.item << ": " << error;
        ASSERT_EQ(out.size(), 164u);
        EXPECT_EQ(out[100], c.byte) << c.item;
        EXPECT_EQ(out[101], 0x00) << c.item;
    }
}

TEST(FcasmAssembler, NamesMayBeUsedBeforeTheyAreDefined)
{
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(Assemble(R"(version 1.3
sequence
  b 0 0 | a 0 0 | b 0 0 | a 0 0
freqseq
  goto second end
freqseq second
  sound hat 0 end
volseq v2 freq second
pattern a
  end
pattern b
  C-2 v2
  end
sample 4 hat
  length 2
  data 00 00 00 00
)",
                         &out, &error))
        << error;
    // Patterns at 113 (a = 0, b = 1), frequency sequences at 241, volume sequence at 369.
    EXPECT_EQ(out[100], 1);
    EXPECT_EQ(out[103], 0);
    EXPECT_EQ(out[106], 1);
    EXPECT_EQ(out[109], 0);
    EXPECT_EQ(out[113 + 64], 0x18);  // C-2
    EXPECT_EQ(out[113 + 65], 0x00);  // v2 is volume sequence 0
    EXPECT_EQ(out[241], 0xE7);
    EXPECT_EQ(out[242], 0x01);  // "second" is frequency sequence 1
    EXPECT_EQ(out[305], 0xE2);
    EXPECT_EQ(out[306], 0x04);  // "hat" is sample 4
    EXPECT_EQ(out[369], 0x01);  // default speed
    EXPECT_EQ(out[370], 0x01);
    // Samples 0 to 3 are empty; sample 4's definition at 40 + 24.
    EXPECT_EQ(out[64], 0x00);
    EXPECT_EQ(out[65], 0x02);
}

TEST(FcasmAssembler, VersionByMagic)
{
    const struct {
        const char* line;
        const char* magic;
        size_t size;
    } cases[] = {
        {"version SMOD", "SMOD", 100}, {"version FC14", "FC14", 180}, {"version 1.4", "FC14", 180}};
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        std::string error;
        ASSERT_TRUE(Assemble(std::string(c.line) + "\n", &out, &error)) << error;
        ASSERT_EQ(out.size(), c.size) << c.line;
        EXPECT_EQ(std::string(out.begin(), out.begin() + 4), c.magic);
        // Everything else is 0 offsets past the header: patterns at the header's end.
        EXPECT_EQ(out[11], uint8_t(c.size)) << c.line;
    }
}

TEST(FcasmAssembler, ExplicitNumbersLeaveZeroBlocksInTheGaps)
{
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(Assemble("version 1.3\nfreqseq 2\n  end\n", &out, &error)) << error;
    ASSERT_EQ(out.size(), 100u + 3 * 64);
    EXPECT_EQ(out[20] << 24 | out[21] << 16 | out[22] << 8 | out[23], 192);
    for (size_t i = 100; i < 228; ++i) EXPECT_EQ(out[i], 0);
    EXPECT_EQ(out[228], 0xE1);
}

TEST(FcasmAssembler, ExplicitLayout)
{
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(Assemble(R"(version 1.3
sequence
  0 0 0 | 0 0 0 | 0 0 0 | 0 0 0
pattern
  end
layout
  offset patterns 200
  size sequence 20
  offset freqseqs 300
  field36 0x12345678
  fill 113 AA BB
  filesize 280
)",
                         &out, &error))
        << error;
    ModuleBytes m;
    // Volume sequences and samples follow the empty frequency block at 300.
    PutHeader(&m, "SMOD", 20, 200, 64, 300, 0, 300, 0, 300, 0x12345678);
    m.Put(113, {0xAA, 0xBB});
    m.Put(200, {0x49, 0x00});
    m.Resize(280);
    EXPECT_EQ(out, m.bytes);
}

TEST(FcasmAssembler, PackedSamplesHaveNoTailBytes)
{
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(Assemble(R"(version 1.3
sample
  length 2
  data 01 02 03 04
sample
  length 1
sample
  length 3
  loop 2 2
  data 05 06 07 08 09 0A
layout
  packed
)",
                         &out, &error))
        << error;
    ModuleBytes m;
    PutHeader(&m, "SMOD", 0, 100, 0, 100, 0, 100, 0, 100, 10);
    m.Put(40, {0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03,
               0x00, 0x02, 0x00, 0x02});
    m.Put(100, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A});
    EXPECT_EQ(out, m.bytes);
}

TEST(FcasmAssembler, SampleDataFromAFileBesideTheSource)
{
    const std::string dir = ::testing::TempDir();
    const std::string raw = dir + "asm_test_sample.raw";
    {
        std::ofstream f(raw, std::ios::binary);
        f.write("\x10\x20\x30\x40\x50\x60", 6);
    }
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(Assemble("version 1.3\nsample\n  file \"asm_test_sample.raw\"\n", &out, &error,
                         true, dir + "song.fcs"))
        << error;
    ASSERT_EQ(out.size(), 108u);
    EXPECT_EQ(out[40], 0x00);
    EXPECT_EQ(out[41], 0x03);  // 6 bytes: 3 words
    const uint8_t data[] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x00, 0x00};
    EXPECT_TRUE(std::equal(std::begin(data), std::end(data), out.begin() + 100));
    std::remove(raw.c_str());
}

TEST(FcasmAssembler, TheDocumentedExampleAssembles)
{
    // The example module of the language description, shortened to the parts
    // that matter here: a song that refers to everything by name.
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(Assemble(R"(version 1.3

sequence
  melody 0 0 | bass 0 0 | drums | 0     speed 6
  melody 5 0 | bass 5 0 | drums | 0

pattern melody
  C-3 lead
  ---
  E-3 lead
  ---
  G-3 lead porta 2
  ---
  --- *25
  end

pattern bass
  C-1 thump *4
  end

pattern drums
  C-2 kickins
  ---
  C-2 hatins
  ---
  end

freqseq leadfreq
  sound w5 0 end
freqseq bassfreq
  sound w42 0 -12 0 end
freqseq kickfreq
  sound kick C-2 end        ; fixed pitch: the kick always plays at C-2
freqseq hatfreq
  sound hat C-3 end

volseq lead speed 1 freq leadfreq vibrato 2 3 delay 8
  48 46 44 42 40 sustain 10 slide -1 20 end
volseq thump freq bassfreq
  64 56 48 40 end
volseq kickins freq kickfreq
  64 end
volseq hatins freq hatfreq
  40 end

sample kick
  length 1000
  gen kick from 24 to 200 sweep 300 decay 700
sample hat
  length 300
  gen hihat seed 7 amp 90
)",
                         &out, &error))
        << error;
    // 2 entries (26 bytes), 3 patterns, 4 + 4 sequences, samples 2002 + 602 bytes.
    EXPECT_EQ(out.size(), 100u + 26 + 3 * 64 + 8 * 64 + 2002 + 602);
    EXPECT_EQ(out[112], 6);  // speed of entry 0
    EXPECT_EQ(out[114], 5);  // note transpose of voice 0 in entry 1
    const size_t bassFreq = 100 + 26 + 3 * 64 + 64;
    const uint8_t bass[] = {0xE2, 0x34, 0x00, 0x74, 0x00, 0xE1};
    EXPECT_TRUE(std::equal(std::begin(bass), std::end(bass), out.begin() + long(bassFreq)));
}

}  // namespace
