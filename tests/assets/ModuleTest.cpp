// The built-in module: the player checks only its magic and trusts every
// offset, size and length in it, so each block it reads must lie inside the
// image.
#include <gtest/gtest.h>

#include <cstring>

#include "assets/Assets.h"

namespace {

uint32_t Be32(size_t at)
{
    return (uint32_t{ModuleImage[at]} << 24) | (uint32_t{ModuleImage[at + 1]} << 16) |
           (uint32_t{ModuleImage[at + 2]} << 8) | ModuleImage[at + 3];
}

uint32_t Be16(size_t at) { return (uint32_t{ModuleImage[at]} << 8) | ModuleImage[at + 1]; }

bool IsVersion14() { return std::memcmp(ModuleImage, "FC14", 4) == 0; }

TEST(BuiltInModule, HasAFutureComposerMagicAndAWholeHeader)
{
    ASSERT_GE(ModuleImageSize, 100u);
    EXPECT_TRUE(std::memcmp(ModuleImage, "SMOD", 4) == 0 || IsVersion14());
}

TEST(BuiltInModule, EveryBlockLiesInsideTheImage)
{
    ASSERT_GE(ModuleImageSize, 180u);
    const uint64_t size = ModuleImageSize;
    const uint64_t sequenceStart = IsVersion14() ? 180 : 100;
    const uint64_t sequenceBytes = Be32(4) / 13 * 13;
    EXPECT_GE(sequenceBytes, 13u) << "the song has no position";
    EXPECT_LE(sequenceStart + sequenceBytes, size) << "sequence";

    struct Area {
        const char* name;
        size_t offsetField;
    };
    for (Area a :
         {Area{"patterns", 8}, Area{"frequency sequences", 16}, Area{"volume sequences", 24}}) {
        const uint64_t offset = Be32(a.offsetField);
        const uint64_t bytes = Be32(a.offsetField + 4) / 64 % 256 * 64;
        EXPECT_GE(bytes, 64u) << a.name;
        EXPECT_LE(offset + bytes, size) << a.name;
    }

    // A sample longer than one word is read as 2 x length + 2 bytes.
    uint64_t soundBytes = 0;
    for (int i = 0; i < 10; ++i) {
        const uint32_t length = Be16(40 + 6 * i);
        if (length > 1) soundBytes += 2 * uint64_t{length} + 2;
    }
    const uint64_t sampleOffset = Be32(32);
    if (IsVersion14()) {
        for (int k = 0; k < 80; ++k) {
            uint32_t length = ModuleImage[100 + k];
            if (length > 128) length = 128;
            if (length > 1) soundBytes += 2 * uint64_t{length};
        }
    } else {
        // The samples and the 1344 bytes of built-in waveforms share the
        // player's 81 920 bytes of sound memory.
        EXPECT_LE(soundBytes + 1344, 81920u);
    }
    EXPECT_LE(sampleOffset + soundBytes, size) << "sample data";
}

}  // namespace
