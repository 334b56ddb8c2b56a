// The sound generator against values worked out by hand from its formulas
// (docs/fcasm.md, "The generator").
#include <gtest/gtest.h>

#include "asm/AsmTestSupport.h"
#include "fcasm/FcGen.h"

namespace {

TEST(FcasmGenerator, Sine)
{
    EXPECT_EQ(GenSine(0), 0);
    EXPECT_EQ(GenSine(16384), 32767);  // 16·2^28 / (5·2^30 − 2^30) = 1
    // h = 8192: 16·h·(32768 − h) = 3·2^30, 5·2^30 − 3·2^28 = 17·2^28, so
    // 32767 · 12 / 17 = 23129.6.
    EXPECT_EQ(GenSine(8192), 23129);
    EXPECT_EQ(GenSine(32768), 0);
    EXPECT_EQ(GenSine(40960), -23129);
    EXPECT_EQ(GenSine(49152), -32767);
}

TEST(FcasmGenerator, NoiseIsTheDocumentedLcg)
{
    uint32_t x = 1;
    // x1 = 1103515245 + 12345 = 1103527590 = 0x41C67EA6: top half 0x41C6.
    EXPECT_EQ(GenNoiseNext(&x), 0x41C6);
    EXPECT_EQ(x, 0x41C67EA6u);
    uint32_t y = 0;
    EXPECT_EQ(GenNoiseNext(&y), 0);  // x1 = 12345 = 0x3039
    EXPECT_EQ(y, 12345u);
}

// The bytes of one generated sample (sample 0 of a 1.3 module at offset 100).
std::vector<uint8_t> Generated(const std::string& length, const std::string& gen)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(
        Assemble("version 1.3\nsample\n  length " + length + "\n  gen " + gen + "\n", &out, &error))
        << error;
    if (out.size() < 102) return {};
    return std::vector<uint8_t>(out.begin() + 100, out.end() - 2);  // without the tail
}

TEST(FcasmGenerator, ShapesGiveTheHandWorkedPoints)
{
    struct Case {
        const char* length;
        const char* gen;
        std::vector<uint8_t> bytes;
    } cases[] = {
        // p_i = 4096·i; SIN(8192) = 23129 → floor((2312900 + 16384) / 32768) = 71;
        // SIN(4096) = 12568 → 38; SIN(12288) = 30230 → 92.
        {"8",
         "sine amp 100",
         {0, 38, 71, 92, 100, 92, 71, 38, 0, 0xDA, 0xB9, 0xA4, 0x9C, 0xA4, 0xB9, 0xDA}},
        // Threshold floor(25·65536/100) = 16384: points 0 and 1 high.
        // 32767·127 + 16384 = 4177793 → 127; −32767·127 + 16384 → −127.
        {"4", "square duty 25", {0x7F, 0x7F, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81}},
        // u = p − 32768 = −32768, −16384, 0, 16384; ·64 + 16384, / 32768, floor:
        // −63.5 → −64, −31.5 → −32, 0.5 → 0, 32.5 → 32.
        {"2", "saw amp 64", {0xC0, 0xE0, 0x00, 0x20}},
        // u = −32768, 0, 32767, −1.
        {"2", "triangle", {0x81, 0x00, 0x7F, 0x00}},
        // Two cycles over 8 points: p = 0, 16384, 32768, 49152, 0, ...
        {"4", "saw cycles 2 amp 64", {0xC0, 0xE0, 0x00, 0x20, 0xC0, 0xE0, 0x00, 0x20}},
        // NOISE = 16838, −27010, 10113, −15253 (x_k from seed 1).
        {"2", "noise", {65, 0x97, 39, 0xC5}},
        // Decay 2: d = 22713; e = 65536, 42823, 27982, 18284;
        // 32767·e/65536 = 32767, 21410, 13990, 9141 → 127, 83, 54, 35.
        {"2", "square duty 99 decay 2", {127, 83, 54, 35}},
        // from 4, to 8: s0 = 16384, s1 = 8192; the sweep with half-life 45426
        // (d = 1) leaves the step at 16384, then 16383: phases 0, 16384, 32767.
        // Decay 1500 (d = 30): e1 = 65506, SIN(16384)·e1/65536 = 32752 → 127.
        {"2", "kick from 4 to 8 sweep 45426", {0, 127, 0, 0x81}},
        // mix 128: (NOISE + SIN(16384·i)) / 2; decay 45426 (d = 1).
        {"2", "snare tone 4 mix 128 decay 45426", {33, 11, 20, 0xA3}},
        // (NOISE_i − NOISE_{i−1}) / 2: 8419, −21924, 18561, −12683.
        {"2", "hihat decay 45426", {33, 0xAB, 72, 0xCF}},
    };
    for (const Case& c : cases) EXPECT_EQ(Generated(c.length, c.gen), c.bytes) << c.gen;
}

TEST(FcasmGenerator, SameParametersSameSound)
{
    GenParams p;
    p.shape = GenShape::Snare;
    p.seed = 99;
    const std::vector<uint8_t> a = GenerateSound(p, 1000);
    EXPECT_EQ(a, GenerateSound(p, 1000));
    p.seed = 100;
    EXPECT_NE(a, GenerateSound(p, 1000));
}

}  // namespace
