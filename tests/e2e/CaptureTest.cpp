// The capture's frame rates and its arithmetic of time.
#include <gtest/gtest.h>

#include <string>

#include "capture/Capture.h"

// The rate is compared by value and not by its stored digits, so a parser that reduces fractions
// and one that keeps them both pass. A decimal may also stand below the slash: "100/1.1" is
// 1000/11, the highest rate taken, and "2/2" is 1, the lowest.
TEST(CaptureFrameRate, ReadsTheAcceptedForms)
{
    struct Case {
        const char* text;
        uint64_t numerator, denominator;
    };
    const Case cases[] = {
        {"50", 50, 1},     {"1000/11", 1000, 11}, {"29.97", 2997, 100},  {"25/1", 25, 1},
        {"90.5", 905, 10}, {"1", 1, 1},           {"100/1.1", 1000, 11}, {"1/1", 1, 1},
        {"2/2", 1, 1},
    };
    for (const Case& c : cases) {
        FrameRate rate{0, 0};
        std::string error;
        // A refusal has to stop the test here: if the rate stayed at 0/0, both products below
        // would be 0 and the comparison would pass for nothing.
        ASSERT_TRUE(ParseFrameRate(c.text, &rate, &error)) << c.text << ": " << error;
        // Compare as fractions: a/b == c/d exactly when a*d == c*b.
        EXPECT_EQ(rate.numerator * c.denominator, c.numerator * rate.denominator) << c.text;
    }
}

TEST(CaptureFrameRate, RefusesNonsenseAndRatesAboveThePacing)
{
    // 1000/11 is 90.909..., so "90.91" is just too fast, while 90.5 is accepted above. "1/0" has
    // no value and "0/5" is zero, though both have the form of a fraction.
    const char* bad[] = {"",      "0",  "abc",     "50fps", "-5", "1/0",   "0/5",
                         "90.91", "91", "1000/10", "5.",    ".",  "1/2/3", "1e3",
                         // below a frame a second
                         "0.999", "1/1000", "0.001", "999/1000"};
    for (const char* text : bad) {
        FrameRate rate{0, 0};
        std::string error;
        EXPECT_FALSE(ParseFrameRate(text, &rate, &error)) << "'" << text << "' was accepted";
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(CaptureFrameRate, SaysWhyARateIsRefused)
{
    // The texts are compared whole. Zero is also below 1 frame a second but has a message of its
    // own, so it must be told apart before the check for slow rates.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"1/1000", "'1/1000' is below 1 frame a second, the slowest rate taken"},
        {"0.5", "'0.5' is below 1 frame a second, the slowest rate taken"},
        {"0", "the frame rate must be above 0"},
        {"91", "'91' is above 1000/11 frames per second, the intro's fastest"},
        {"fast", "'fast' is not a frame rate (N, N.D or N/M)"},
    };
    for (const auto& c : cases) {
        FrameRate rate{0, 0};
        std::string error;
        EXPECT_FALSE(ParseFrameRate(c.text, &rate, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(CaptureTime, FrameOffsetsAndSampleCounts)
{
    FrameRate paced{1000, 11};
    EXPECT_EQ(FrameOffsetMs(0, paced), 0u);
    EXPECT_EQ(FrameOffsetMs(1, paced), 11u);
    EXPECT_EQ(FrameOffsetMs(300, paced), 3300u);
    FrameRate fifty{50, 1};
    EXPECT_EQ(FrameOffsetMs(3, fifty), 60u);
    FrameRate ntsc{2997, 100};  // 33.3667 ms a frame, rounded down
    EXPECT_EQ(FrameOffsetMs(1, ntsc), 33u);
    // The offset comes from the frame's number and is rounded once: 3 x 100000 / 2997 = 100.1
    // gives 100. Adding up rounded frames of 33 ms would give 99 and drift further with each
    // frame.
    EXPECT_EQ(FrameOffsetMs(3, ntsc), 100u);  // 100.1
    // At 44.1 samples a millisecond, 250 ms and 1470 ms come out whole; 1 ms does not and is
    // rounded down.
    EXPECT_EQ(SamplesInMs(250), 11025u);
    EXPECT_EQ(SamplesInMs(1), 44u);  // 44.1
    EXPECT_EQ(SamplesInMs(1470), 64827u);
}

TEST(CaptureTime, SecondsBecomeTheFramesThatCoverThem)
{
    struct Case {
        const char* seconds;
        FrameRate rate;
        uint64_t frames;
    };
    // The count is seconds x rate, rounded up. 0.012 x 1000/11 = 1.09 needs 2 frames, but 0.011 is
    // exactly 1, so the arithmetic must be exact: the smallest excess would make it 2.
    const Case cases[] = {
        {"10", {1000, 11}, 910},  // 909.09... rounded up: 910 frames of 11 ms
        {"1", {1000, 11}, 91},
        {"0.011", {1000, 11}, 1},  // exactly one frame
        {"0.012", {1000, 11}, 2},
        {"10", {50, 1}, 500},
        {"2.5", {60, 1}, 150},
        {"0.001", {50, 1}, 1},                // any time above 0 is at least one frame
        {"1", {2997, 100}, 30},               // 29.97
        {"60", {30000, 1001}, 1799},          // 1798.2
        {"19999999.98", {50, 1}, 999999999},  // exactly the largest capture
    };
    for (const Case& c : cases) {
        uint64_t frames = 0;
        std::string error;
        ASSERT_TRUE(FramesForSeconds(c.seconds, c.rate, &frames, &error))
            << c.seconds << ": " << error;
        EXPECT_EQ(frames, c.frames)
            << c.seconds << " s at " << c.rate.numerator << "/" << c.rate.denominator;
    }
}

TEST(CaptureTime, RefusesTimesThatAreNotAPositiveDecimalOrTooLong)
{
    // At 50 frames a second "20000000.02" is 1000000001 frames, above the limit of 999999999.
    // "1/2" is refused although a frame rate may be written as a fraction.
    const char* bad[] = {"",    "0",  "0.0", "-1",          "abc",      "1/2",
                         "1e3", "5.", ".",   "20000000.02", "999999999"};
    for (const char* text : bad) {
        uint64_t frames = 0;
        std::string error;
        EXPECT_FALSE(FramesForSeconds(text, FrameRate{50, 1}, &frames, &error))
            << "'" << text << "' was accepted as " << frames << " frames";
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(CaptureFiles, OnlyTheCapturesOwnNamesAreFrames)
{
    struct Case {
        const char* name;
        bool frame, leftover;
    };
    // Six and nine digits are accepted, and nine are enough for the largest capture. A leftover is
    // a full frame name followed by ".tmp-" and six characters, so a short number or a
    // five-character ending rules it out. No name counts as both.
    const Case cases[] = {
        {"frame-000000.png", true, false},
        {"frame-123456789.png", true, false},
        {"frame-00000.png", false, false},  // five digits: not a name the capture writes
        {"frame-00000a.png", false, false},
        {"frame-000000.PNG", false, false},
        {"Frame-000000.png", false, false},
        {"frame-000000.png~", false, false},
        {"xframe-000000.png", false, false},
        {"frame-.png", false, false},
        {"other.png", false, false},
        {"frame-000012.png.tmp-Ab12Cd", false, true},
        {"frame-000012.png.tmp-Ab12C", false, false},
        {"frame-12.png.tmp-Ab12Cd", false, false},
        {"notes.txt.tmp-Ab12Cd", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFrameFileName(c.name), c.frame) << c.name;
        EXPECT_EQ(IsFrameLeftoverName(c.name), c.leftover) << c.name;
    }
}
