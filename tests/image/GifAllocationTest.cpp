// The GIF decoder when its tables cannot be allocated: every decode fails
// cleanly and the destructor releases what was allocated.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "image/GifDecoder.h"
#include "image/GifStreams.h"

namespace {

// Which nothrow array allocations fail: bit n for the n-th one counted from
// the moment failures are armed.
unsigned failMask = 0;
int allocationCount = -1;  // -1: not armed

}  // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (allocationCount >= 0) {
        const int n = allocationCount++;
        if (n < 32 && ((failMask >> n) & 1u) != 0) {
            return nullptr;
        }
    }
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

TEST(GifDecoderAllocation, FailsEveryDecodeWhenATableIsMissing)
{
    // The worked example: codes 4, 1, 6, 6, 5 give five pixels.
    const std::vector<uint8_t> gif = MakeGif(2, {{1, 255, 255, 255}}, {2, 0x8C, 0x5D, 0});
    // The stack, the suffix table, the prefix table, two and all of them.
    for (unsigned mask : {1u, 2u, 4u, 5u, 7u}) {
        SCOPED_TRACE(mask);
        failMask = mask;
        allocationCount = 0;
        GifDecoder decoder;
        EXPECT_EQ(allocationCount, 3);
        allocationCount = -1;
        EXPECT_EQ(decoder.pixelStack == nullptr, (mask & 1u) != 0);
        EXPECT_EQ(decoder.suffixTable == nullptr, (mask & 2u) != 0);
        EXPECT_EQ(decoder.prefixTable == nullptr, (mask & 4u) != 0);

        std::vector<Rgb565> out(8, 0xDEAD);
        EXPECT_EQ(decoder.Decode(gif.data(), out.data()), 0);
        EXPECT_EQ(out, std::vector<Rgb565>(8, 0xDEAD));
        size_t written = 99;
        EXPECT_EQ(decoder.DecodeSized(gif.data(), gif.size(), out.data(), out.size(), &written),
                  GifNoTables);
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(out, std::vector<Rgb565>(8, 0xDEAD));
    }
}

TEST(GifDecoderAllocation, DecodesWithAllTablesPresent)
{
    const std::vector<uint8_t> gif = MakeGif(2, {{1, 255, 255, 255}}, {2, 0x8C, 0x5D, 0});
    failMask = 0;
    allocationCount = 0;
    GifDecoder decoder;
    EXPECT_EQ(allocationCount, 3);  // the replacement above is the one in use
    allocationCount = -1;
    std::vector<Rgb565> out(5);
    EXPECT_EQ(decoder.Decode(gif.data(), out.data()), 1);
    EXPECT_EQ(out, std::vector<Rgb565>(5, 0xF79E));
}

}  // namespace
