// dis then asm gives back every well-formed module exactly: modules made at
// random (fixed seed) with blocks in any order, gaps, overlaps, odd size
// fields, packed samples, odd field-36 values and trailing bytes, each kept
// only when the player's own check accepts it.
#include <gtest/gtest.h>

#include <algorithm>

#include "asm/AsmTestSupport.h"
#include "player/Player.h"

namespace {

class Random {
public:
    explicit Random(uint32_t seed) : state_(seed) {}
    uint32_t Next()
    {
        state_ = state_ * 1103515245u + 12345u;
        return state_ >> 8;
    }
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
    bool Chance(uint32_t percent) { return Below(100) < percent; }
    uint8_t Byte()
    {
        // Favour the codes and small values so that programs are dense in codes.
        switch (Below(4)) {
            case 0:
                return uint8_t(0xE0 + Below(11));
            case 1:
                return uint8_t(Below(8));
            default:
                return uint8_t(Next());
        }
    }

private:
    uint32_t state_;
};

std::vector<uint8_t> RandomModule(Random& r)
{
    const bool v14 = r.Chance(40);
    const size_t header = v14 ? 180 : 100;
    ModuleBytes m;
    m.Text(0, v14 ? "FC14" : "SMOD");
    m.Resize(header);

    uint32_t lengths[10];
    uint32_t tailSum = 0, plainSum = 0;
    for (int i = 0; i < 10; ++i) {
        lengths[i] = r.Chance(50) ? 0 : r.Below(3) == 0 ? r.Below(2) : 2 + r.Below(12);
        m.BE16(40 + 6 * size_t(i), lengths[i]);
        m.BE16(42 + 6 * size_t(i), r.Below(3) == 0 ? r.Next() & 0xFFFF : 0);
        m.BE16(44 + 6 * size_t(i), r.Below(3) == 0 ? r.Next() & 0xFFFF : 1);
        if (lengths[i] > 1) {
            tailSum += 2 * lengths[i] + 2;
            plainSum += 2 * lengths[i];
        }
    }
    uint32_t waveSum = 0;
    if (v14)
        for (int k = 0; k < 80; ++k) {
            uint32_t len = r.Chance(85) ? 0 : r.Chance(15) ? 129 + r.Below(127) : r.Below(9);
            m.Put(100 + size_t(k), {uint8_t(len)});
            len = std::min<uint32_t>(len, 128);
            if (len > 1) waveSum += 2 * len;
        }

    // Counts and size fields.
    const uint32_t entries = r.Below(5);
    uint32_t seqSize = 13 * entries + (r.Chance(30) ? r.Below(13) : 0);
    if (!v14 && r.Chance(10)) seqSize = 13 * (entries + 256);  // the count keeps 8 bits
    m.BE32(4, seqSize);
    const uint32_t seqBytes = seqSize;
    for (uint32_t i = 0; i < seqBytes; ++i) m.Put(header + i, {r.Byte()});

    // The other blocks go one after the other in a random order, with gaps
    // of random filler, sometimes on top of the block before.
    struct Block {
        int field;       // header field of the offset
        uint32_t bytes;  // what lies there
    } blocks[4];
    int order[4] = {0, 1, 2, 3};
    uint32_t counts[3];
    for (int k = 0; k < 3; ++k) {
        counts[k] = r.Below(4);
        int64_t size = 64 * int64_t(counts[k]) + (r.Chance(25) ? r.Below(64) : 0);
        if (r.Chance(8)) size -= 256 * 64;  // negative, the same count in 8 bits
        m.BE32(12 + 8 * size_t(k), uint32_t(size));
        blocks[k] = {8 + 8 * k, 64 * counts[k]};
    }
    blocks[3] = {32, tailSum + waveSum};
    for (int i = 3; i > 0; --i) std::swap(order[i], order[r.Below(uint32_t(i) + 1)]);
    size_t pos = header + seqBytes, lastStart = pos;
    for (int i : order) {
        size_t start = pos;
        if (r.Chance(20)) {
            size_t gap = 1 + r.Below(9);
            for (size_t g = 0; g < gap; ++g) m.Put(pos + g, {uint8_t(r.Next())});
            start = pos + gap;
        } else if (r.Chance(10) && i != 3) {
            start = lastStart;  // overlap the block before
        }
        if (blocks[i].bytes == 0 && r.Chance(30)) start = r.Next() & 0x7FFF;  // anywhere
        m.BE32(size_t(blocks[i].field), uint32_t(start));
        for (uint32_t b = 0; b < blocks[i].bytes; ++b)
            if (start + b >= m.bytes.size()) m.Put(start + b, {r.Byte()});
        lastStart = start;
        pos = std::max(pos, start + blocks[i].bytes);
    }
    // Field 36: what the version makes canonical, the plain sample sum
    // (packed), or anything.
    const uint32_t sampleOffset =
        uint32_t(m.bytes[32] << 24 | m.bytes[33] << 16 | m.bytes[34] << 8 | m.bytes[35]);
    switch (r.Below(4)) {
        case 0:
            m.BE32(36, v14 ? sampleOffset + plainSum : plainSum);
            break;
        case 1:
            m.BE32(36, r.Next());
            break;
        default:
            m.BE32(36, v14 ? sampleOffset + tailSum : tailSum);
    }
    if (r.Chance(25)) {
        size_t extra = 1 + r.Below(20);
        for (size_t i = 0; i < extra; ++i) m.Put(m.bytes.size(), {uint8_t(r.Next())});
    } else if (r.Chance(30) && m.bytes.size() > header + 2) {
        m.bytes.resize(m.bytes.size() - 1 - r.Below(2));  // the check may still accept it
    }
    return m.bytes;
}

TEST(FcasmRoundTrip, RandomWellFormedModules)
{
    Random r(20011);
    int wellFormed = 0;
    for (int round = 0; round < 1500; ++round) {
        const std::vector<uint8_t> module = RandomModule(r);
        if (CheckModuleImage(module.data(), module.size(), nullptr) != 0) continue;
        ++wellFormed;
        std::string text, error;
        ASSERT_TRUE(DisassembleModule(module.data(), module.size(), &text, &error))
            << "round " << round << ": " << error;
        std::vector<uint8_t> again;
        ASSERT_TRUE(Assemble(text, &again, &error)) << "round " << round << ": " << error;
        ASSERT_EQ(again, module) << "round " << round << "\n" << text;
    }
    // Most of them are well-formed; the test is void if none were.
    EXPECT_GT(wellFormed, 600);
}

}  // namespace
