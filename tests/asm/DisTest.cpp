// The disassembler: modules written as byte tables must come back from
// dis + asm byte for byte, and ordinary ones as clean text without a layout.
#include <gtest/gtest.h>

#include "asm/AsmTestSupport.h"

namespace {

// Disassembles, checks that the text assembles (as fctool asm does, names
// kept) to the same bytes, and returns the text.
std::string RoundTrip(const std::vector<uint8_t>& module)
{
    std::string text, error;
    EXPECT_TRUE(DisassembleModule(module.data(), module.size(), &text, &error)) << error;
    std::vector<uint8_t> again;
    EXPECT_TRUE(AssembleKeepingNames(text, &again, &error)) << error << "\n" << text;
    EXPECT_EQ(again, module) << text;
    return text;
}

bool Has(const std::string& text, const std::string& line)
{
    return text.find(line) != std::string::npos;
}

// The text with every line break and its indent made one space, for items
// of a program, which may be broken into lines anywhere.
std::string Flat(const std::string& text)
{
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n';
        if (!space)
            out += c;
        else if (out.empty() || out.back() != ' ')
            out += ' ';
    }
    return out;
}

// A canonical 1.3 module with every code of both sequence kinds, codes
// whose operands lie in the next block, and unusual pattern rows.
ModuleBytes EveryCodeV13()
{
    ModuleBytes m;
    // 2 entries at 100, 2 patterns at 126, 2 frequency sequences at 254,
    // 2 volume sequences at 382, samples at 510: 8 bytes of data and 2 tail.
    PutHeader(&m, "SMOD", 26, 126, 128, 254, 128, 382, 128, 510, 10);
    m.Put(40, {0x00, 0x04, 0x00, 0x00, 0x00, 0x04,    // sample 0: 4 words, loop 0 4
               0x00, 0x01, 0x00, 0x02, 0x00, 0x01,    // sample 1: length 1, empty
               0x00, 0x00, 0x00, 0x10, 0x00, 0x01});  // sample 2: length 0, empty
    m.Put(100, {0x00, 0x0C, 0xFF, 0x01, 0xF4, 0x01, 0x00, 0x00, 0x00, 0x01, 0x80, 0x7F, 0x06,
                0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    m.Put(126, {0x24, 0x81,  // C-3, instrument 1, portamento on ...
                0x00, 0xF0,  // ... value 0xF0: also this row's flags
                0x30, 0xC2,  // note 48, instrument 2, portamento on and off ...
                0x00, 0x40,  // ... value 0x40: portamento off
                0x80, 0x05,  // note byte 0x80: starts nothing
                0x78, 0x00,  // note 120
                0x49, 0x00,  // end mark with rows after it
                0x1E, 0x01,  // F#2
                0x2B, 0x80,  // portamento on, the next row has a note
                0x2D, 0x03, 0x00, 0x00, 0x00, 0x00, 0x49, 0x00});  // end mark, only zeros after it
    for (int row = 0; row < 31; ++row) m.Put(190 + 2 * size_t(row), {0x0C, 0x02});
    m.Put(190 + 62, {0x00, 0x80});       // portamento on in the last row
    m.Put(254, {0xE2, 0x05, 0xE1,        // start sound 5; E1 taken as a pitch value
                0xE4, 0x0A, 0x07,        // change sound 10
                0xE3, 0x01, 0xFE, 0x64,  // vibrato 1 -2, pitch 100
                0xEA, 0x02, 0x05, 0x80,  // bend 2 5, fixed pitch 0
                0xE8, 0x03,              // wait 3
                0xE9, 0x00, 0x00, 0xC5,  // stop
                0xE9, 0x01, 0x02, 0x03,  // stop with operand bytes
                0xE5, 0xE6, 0xEB, 0x7F,  // no codes: pitch values
                0xE7, 0x01,              // goto 1
                0xE0, 0x02, 0xE1,        // loop 2, end
                0xE8, 0x00});            // wait 0
    m.Put(318, {0x10});
    m.Put(318 + 63, {0xE2});  // its operand is byte 0 of the next block
    m.Put(382, {0x03, 0x01, 0x02, 0xFD, 0x04, 0x40, 0x41, 0x80, 0xE8, 0x02, 0xEA, 0xFC, 0x05, 0xE0,
                0x05, 0xE1, 0xE2});
    m.Put(382 + 63, {0xE0});
    m.Put(446, {0x00, 0x05, 0x00, 0x00, 0x00, 0x20});
    m.Put(446 + 61, {0xEA, 0x01, 0x02});
    m.Put(510, {0x00, 0x7F, 0x80, 0xFF, 0x01, 0x02, 0x03, 0x04, 0xAB, 0xCD});
    return m;
}

TEST(FcasmDisassembler, EveryCodeOfAV13ModuleRoundTrips)
{
    const std::string text = RoundTrip(EveryCodeV13().bytes);
    EXPECT_FALSE(Has(text, "layout")) << text;
    // Pattern rows, note names and the portamento carried by the next row.
    EXPECT_TRUE(Has(text,
                    "  C-3 1 portaon\n  --- 48 portaon portaoff\n  C-4 2 portaon portaoff\n"
                    "  --- portaoff\n  0x80 5\n  120 0\n  end\n  F#2 1\n  G-3 0 portaon\n  A-3 3\n"
                    "  --- *2\n  end\n"))
        << text;
    EXPECT_TRUE(Has(text, "  C-1 2 *31\n  --- portaon\n")) << text;
    // 0xE1 after a sound is a pitch: fixed note 0x61 = 97 = C#8.
    // E5, E6 and EB are no codes: fixed pitches F-8, F#8, B-8.
    // The loop to byte 2 gets a mark there, which is not kept as a name.
    EXPECT_TRUE(Has(Flat(text),
                    "freqseq 0 sound 5 @2: C#8 change w0 7 vibrato 1 -2 -28 bend 2 5 "
                    "C-0 wait 3 stop A-5 0xE9 1 2 3 F-8 F#8 B-8 -1 goto 1 loop @2 end "
                    "wait 0 freqseq 1 16 0 "))
        << text;
    EXPECT_TRUE(Has(Flat(text),
                    " 0 0xE2 volseq 0 speed 3 freq 1 vibrato 2 -3 delay 4 @5: 64 65 "
                    "0x80 sustain 2 slide -4 5 loop @5 end 0xE2 0 "))
        << text;
    EXPECT_TRUE(Has(Flat(text), " 0 0xE0 volseq 1 speed 0 freq 5 32 0 ")) << text;
    EXPECT_TRUE(Has(Flat(text), " 0 slide 1 2 sample 0 ")) << text;
    EXPECT_TRUE(Has(text, "  tail AB CD\n")) << text;
}

ModuleBytes CanonicalV14()
{
    ModuleBytes m;
    // Header 180, 1 entry, 1 pattern at 193, frequency sequence at 257,
    // volume sequence at 321, samples at 385 (6 bytes), waveforms at 391:
    // 256 + 4 + 6 bytes.
    PutHeader(&m, "FC14", 13, 193, 64, 257, 64, 321, 64, 385, 391);
    m.Put(40, {0x00, 0x02, 0x00, 0x00, 0x00, 0x01});
    m.Put(100, {200, 1, 2});
    m.Put(179, {3});
    m.Put(180, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03});
    m.Put(193, {0x18, 0x00, 0x49, 0x00});
    m.Put(257, {0xE2, 0x0A, 0x00, 0xE2, 0x3F, 0x00, 0xE1});
    m.Put(321, {0x01, 0x00, 0x00, 0x00, 0x00, 0x40, 0xE1});
    m.Resize(385);
    m.Put(385, {0x11, 0x22, 0x33, 0x44, 0x00, 0x00});
    for (size_t i = 0; i < 266; ++i) m.Put(391 + i, {uint8_t(i * 7 + 1)});
    return m;
}

// A value byte that 'porta' can write comes back as it is written: 0..31 as
// they are, 33..63 as -1..-31; 32 (no step) and a byte with flags are rows
// of their own.
TEST(FcasmDisassembler, PortaValuesComeBackAsTheyAreWritten)
{
    std::vector<uint8_t> module;
    std::string error;
    ASSERT_TRUE(Assemble("version 1.3\npattern\n"
                         "  C-3 0 portaon\n  --- info 0x05\n"
                         "  C-3 0 portaon\n  --- info 0x23\n"
                         "  C-3 0 portaon\n  --- info 0x3F\n"
                         "  C-3 0 portaon\n  --- info 0x20\n"
                         "  C-3 0 portaon\n  --- info 0x81\n  end\n",
                         &module, &error))
        << error;
    const std::string text = RoundTrip(module);
    EXPECT_TRUE(Has(text, "  C-3 0 porta 5\n  ---\n  C-3 0 porta -3\n  ---\n  C-3 0 porta -31\n"
                          "  ---\n  C-3 0 portaon\n  --- 32\n  C-3 0 portaon\n  --- 1 portaon\n"))
        << text;
}

TEST(FcasmDisassembler, LoopTargetsInsideAnItemKeepTheirNumber)
{
    ModuleBytes m;
    PutHeader(&m, "SMOD", 0, 100, 0, 100, 64, 164, 64, 228, 0);
    // Frequency sequence: E8 03 at 0, loop to byte 1 (the wait's operand),
    // and loop 0x41 (byte 1 for the player, but no label can say 0x41).
    m.Put(100, {0xE8, 0x03, 0xE0, 0x01, 0xE0, 0x41});
    // Volume sequence: loop to byte 3 (a header byte) and to byte 6.
    m.Put(164, {0x01, 0x00, 0x00, 0x00, 0x00, 0x20, 0x21, 0xE0, 0x03, 0xE0, 0x06});
    m.Resize(228);
    const std::string text = Flat(RoundTrip(m.bytes));
    EXPECT_TRUE(Has(text, "freqseq 0 wait 3 loop 1 loop 65 ")) << text;
    EXPECT_TRUE(Has(text, "volseq 0 speed 1 freq 0 32 @6: 33 loop 3 loop @6 ")) << text;
}

TEST(FcasmDisassembler, CanonicalV14ModuleRoundTripsWithoutLayout)
{
    const std::string text = RoundTrip(CanonicalV14().bytes);
    EXPECT_FALSE(Has(text, "layout")) << text;
    EXPECT_TRUE(Has(text, "version 1.4")) << text;
    EXPECT_TRUE(Has(text, "waveform 0\n  length 200\n")) << text;
    EXPECT_TRUE(Has(text, "waveform 1\n  length 1\n")) << text;
    EXPECT_TRUE(Has(text, "waveform 79\n  length 3\n")) << text;
    // Sound 63 is waveform 53.
    EXPECT_TRUE(Has(text, "sound w0 0 sound w53 0 end")) << text;
}

TEST(FcasmDisassembler, BlocksInAnotherOrderWithGapsAndTrailingBytes)
{
    ModuleBytes m;
    PutHeader(&m, "SMOD", 13, 186, 64, 250, 64, 116, 64, 180, 6);
    m.Put(40, {0x00, 0x02, 0x00, 0x00, 0x00, 0x01});
    m.Put(100, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    m.Put(113, {0x11, 0x22, 0x33});  // a gap before the volume sequences
    m.Put(116, {0x01, 0x00, 0x00, 0x00, 0x00, 0x30, 0xE1});
    m.Put(180, {0x01, 0x02, 0x03, 0x04, 0x00, 0x00});
    m.Put(186, {0x18, 0x00, 0x49, 0x00});
    m.Put(250, {0xE2, 0x00, 0x00, 0xE1});
    m.Resize(314);
    m.Text(314, "TRAIL");
    const std::string text = RoundTrip(m.bytes);
    EXPECT_TRUE(Has(text, "offset patterns 0xBA")) << text;
    EXPECT_TRUE(Has(text, "offset volseqs 0x74")) << text;
    EXPECT_TRUE(Has(text, "fill 0x71 11 22 33")) << text;
}

TEST(FcasmDisassembler, PackedSamples)
{
    for (size_t extra : {size_t(0), size_t(4)}) {
        ModuleBytes m;
        // Samples of 2 and 3 words without the two further bytes: the field
        // at 36 gives the plain sum, 10.
        PutHeader(&m, "SMOD", 0, 100, 0, 100, 0, 100, 0, 100, 10);
        m.Put(40, {0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x02, 0x00, 0x02});
        m.Put(100, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A});
        for (size_t i = 0; i < extra; ++i) m.Put(110 + i, {0x55});
        const std::string text = RoundTrip(m.bytes);
        EXPECT_TRUE(Has(text, "  packed\n")) << text;
        // Sample 1 is printed from where it lies.
        EXPECT_TRUE(Has(text, "sample 1\n  length 3\n  loop 2 2\n  data 05 06 07 08 09 0A\n"))
            << text;
    }
}

TEST(FcasmDisassembler, SizeFieldsThatAreNotMultiplesOfTheirUnit)
{
    ModuleBytes m;
    // Sequence 15 bytes (1 entry and 2 more), patterns 100 bytes (1 and 36
    // more), frequency sequences 63 bytes (none), 1 volume sequence.
    PutHeader(&m, "SMOD", 15, 115, 100, 215, 63, 278, 64, 342, 0);
    m.Put(100, {0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEE,
                0xFF});
    m.Put(115, {0x18, 0x00, 0x49, 0x00});
    m.Put(179, {0x99});
    m.Put(214, {0x98});
    for (size_t i = 0; i < 63; ++i) m.Put(215 + i, {uint8_t(0x40 + i)});
    m.Put(278, {0x01, 0x00, 0x00, 0x00, 0x00, 0x40, 0xE1});
    m.Resize(342);
    const std::string text = RoundTrip(m.bytes);
    EXPECT_TRUE(Has(text, "size sequence 15")) << text;
    EXPECT_TRUE(Has(text, "size patterns 100")) << text;
    EXPECT_TRUE(Has(text, "size freqseqs 63")) << text;
    EXPECT_FALSE(Has(text, "offset")) << text;
}

TEST(FcasmDisassembler, V13SequenceCountKeepsItsLow8Bits)
{
    ModuleBytes m;
    // 300 entries' worth of bytes: the player reads 300 & 255 = 44.
    PutHeader(&m, "SMOD", 3900, 4000, 0, 4000, 0, 4000, 0, 4000, 0);
    for (size_t e = 0; e < 300; ++e)
        m.Put(100 + 13 * e, {uint8_t(e), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(e)});
    m.Resize(4000);
    const std::string text = RoundTrip(m.bytes);
    EXPECT_TRUE(Has(text, "size sequence 3900")) << text;
    // Entry 43 is the last one printed; entry 44 is filler. The module has no
    // patterns, so every voice plays an empty one.
    EXPECT_TRUE(Has(text,
                    "  empty  43    0    0 | empty   0    0    0 | empty   0    0    0 | "
                    "empty   0    0    0   speed 43\n\n"))
        << text;
}

TEST(FcasmDisassembler, V14WaveformOffsetFieldAndTailsAndLongLengths)
{
    ModuleBytes m = CanonicalV14();
    m.BE32(36, 0);             // the waveform offset field says 0
    m.Put(389, {0x5A, 0xA5});  // tail bytes of sample 0
    m.Put(100, {255});         // length byte 255 counts as 128 words
    m.Text(657, "xyz");        // trailing bytes
    const std::string text = RoundTrip(m.bytes);
    EXPECT_TRUE(Has(text, "field36 0x0")) << text;
    EXPECT_TRUE(Has(text, "tail 5A A5")) << text;
    EXPECT_TRUE(Has(text, "waveform 0\n  length 255\n")) << text;
}

TEST(FcasmDisassembler, NegativeSizeFieldsAndOffsets)
{
    ModuleBytes m;
    // Sequence size -3315 = -255 * 13: (-255) & 255 = 1 entry; patterns size
    // -16320 = -255 * 64: 1 pattern; the empty frequency block at offset -16.
    PutHeader(&m, "SMOD", 0xFFFFF30D, 113, 0xFFFFC040, 0xFFFFFFF0, 0, 177, 64, 241, 0);
    m.Put(100, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04});
    m.Put(113, {0x18, 0x00, 0x49, 0x00});
    m.Put(177, {0x01, 0x00, 0x00, 0x00, 0x00, 0x40, 0xE1});
    m.Resize(241);
    const std::string text = RoundTrip(m.bytes);
    EXPECT_TRUE(Has(text, "size sequence 0xFFFFF30D")) << text;
    EXPECT_TRUE(Has(text, "size patterns 0xFFFFC040")) << text;
    EXPECT_TRUE(Has(text, "offset freqseqs 0xFFFFFFF0")) << text;
    EXPECT_TRUE(Has(text, "speed 4")) << text;
}

TEST(FcasmDisassembler, OverlappingBlocks)
{
    ModuleBytes m;
    // The pattern and the frequency sequence are the same 64 bytes.
    PutHeader(&m, "SMOD", 0, 100, 64, 100, 64, 164, 64, 228, 0);
    m.Put(100, {0x18, 0x01, 0x49, 0x00});
    m.Put(164, {0x01, 0x00, 0x00, 0x00, 0x00, 0x40, 0xE1});
    m.Resize(228);
    const std::string text = RoundTrip(m.bytes);
    EXPECT_TRUE(Has(text, "offset freqseqs 0x64")) << text;
}

TEST(FcasmDisassembler, SampleDataCutShortByTheEndOfTheFile)
{
    ModuleBytes m;
    // Sample 0 needs 4 + 2 bytes from 100, the file has 3 of them.
    PutHeader(&m, "SMOD", 0, 100, 0, 100, 0, 100, 0, 100, 6);
    m.Put(40, {0x00, 0x02, 0x00, 0x00, 0x00, 0x01});
    m.Put(100, {0x7F, 0x80, 0x7F});
    const std::string text = RoundTrip(m.bytes);
    EXPECT_TRUE(Has(text, "filesize 103")) << text;
}

TEST(FcasmDisassembler, AssembledSourcesComeBackWithoutLayout)
{
    const char* const sources[] = {
        "version 1.3\nsequence\n  a 1 2 | a | a -1 | a\npattern a\n  C-2 0\n  end\n"
        "freqseq\n  sound w1 0 3 7 l: loop l\nvolseq\n  64 sustain 3 40 end\n"
        "sample\n  length 16\n  loop 0 16\n  gen triangle cycles 2\n",
        "version 1.4\npattern\n  end\nwaveform\n  length 8\n  gen sine\nwaveform 5\n  length 4\n"
        "  gen saw amp 50\nsample\n  length 100\n  gen snare\nsample\n  length 20\n  gen noise\n",
    };
    for (const char* src : sources) {
        std::vector<uint8_t> module;
        std::string error;
        ASSERT_TRUE(Assemble(src, &module, &error)) << error;
        const std::string text = RoundTrip(module);
        EXPECT_FALSE(Has(text, "layout")) << text;
    }
}

TEST(FcasmDisassembler, RefusesWhatIsNotAModule)
{
    struct Case {
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {{'A', 'B', 'C', 'D', 0, 0}, "not a Future Composer module"},
        {{'S', 'M', 'O'}, "not a Future Composer module"},
        {{'S', 'M', 'O', 'D', 0, 0, 0, 0}, "the header is cut short"},
    };
    for (const Case& c : cases) {
        std::string text, error;
        EXPECT_FALSE(DisassembleModule(c.bytes.data(), c.bytes.size(), &text, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    ModuleBytes far;
    PutHeader(&far, "SMOD", 0, 5000, 64, 100, 0, 100, 0, 100, 0);
    std::string text, error;
    EXPECT_FALSE(DisassembleModule(far.bytes.data(), far.bytes.size(), &text, &error));
    EXPECT_NE(error.find("outside the file"), std::string::npos) << error;
}

}  // namespace
