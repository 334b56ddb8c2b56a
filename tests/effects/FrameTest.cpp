// The sine table and the frame clear.
#include <gtest/gtest.h>

#include <memory>

#include "frame/Frame.h"
#include "frame/SineTable.h"

namespace {

// Every case starts from a frame of its own in its start state.
class FrameTest : public ::testing::Test {
protected:
    // Declared before frame, because members are initialised in declaration order and frame takes
    // its pointer from this one.
    std::unique_ptr<Frame> ownFrame = std::make_unique<Frame>();
    Frame* const frame = ownFrame.get();
};
using SineTableTest = FrameTest;
using ClearFrameTest = FrameTest;

TEST_F(SineTableTest, TellingRows)
{
    FillSineTable(frame);
    struct Row {
        int index;
        int32_t entry;
    };
    // The rows take in the zero crossings at 0 and 128, the flat peak over 63..65, the trough at
    // 192 and the sign change around 128. Entry 255 is -1, so the wave runs on into entry 0
    // without a jump.
    const Row rows[] = {
        {0, 0},   {1, 1},   {2, 3},   {3, 5},   {16, 30},  {32, 56},   {63, 79},
        {64, 79}, {65, 79}, {127, 1}, {128, 0}, {129, -1}, {192, -79}, {255, -1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(frame->SineTable[row.index], row.entry) << "entry " << row.index;
    }
}

TEST_F(SineTableTest, SecondHalfIsTheNegatedFirstAndEveryEntryWithin79)
{
    FillSineTable(frame);
    for (int k = 0; k < 128; ++k) {
        EXPECT_EQ(frame->SineTable[128 + k], -frame->SineTable[k]) << "entry " << 128 + k;
    }
    for (int i = 0; i < 256; ++i) {
        EXPECT_GE(frame->SineTable[i], -79) << "entry " << i;
        EXPECT_LE(frame->SineTable[i], 79) << "entry " << i;
    }
}

TEST_F(ClearFrameTest, WritesExactlyTheFramePixels)
{
    const int guard = 100;
    // 100 + 76800 + 100 = 77000 pixels, static to spare the stack.
    static Rgb565 storage[guard + FramePixels + guard];
    for (Rgb565& p : storage) p = 0x5A5A;
    frame->FrameBuffer = storage + guard;

    // The two bytes of 0xABCD differ, so a fill that repeated one byte over the frame would fail
    // the count.
    ClearFrame(frame, 0xABCD);

    for (int i = 0; i < guard; ++i) {
        EXPECT_EQ(storage[i], 0x5A5A) << "guard before, " << i;
        EXPECT_EQ(storage[guard + FramePixels + i], 0x5A5A) << "guard after, " << i;
    }
    int cleared = 0;
    for (int i = 0; i < FramePixels; ++i) cleared += frame->FrameBuffer[i] == 0xABCD;
    EXPECT_EQ(cleared, 76800);

    // The second clear starts from a frame full of 0xABCD, so 76800 zeros show that old content is
    // replaced.
    ClearFrame(frame, 0);
    int black = 0;
    for (int i = 0; i < FramePixels; ++i) black += frame->FrameBuffer[i] == 0;
    EXPECT_EQ(black, 76800);
    EXPECT_EQ(storage[guard - 1], 0x5A5A);
    EXPECT_EQ(storage[guard + 76800], 0x5A5A);
}

}  // namespace
