// The capture's frame rates and its arithmetic of time.
#include <gtest/gtest.h>

#include <string>

#include "capture/Capture.h"

TEST(CaptureFrameRate, ReadsTheAcceptedForms)
{
    struct Case {
        const char* text;
        uint64_t numerator, denominator;
    };
    const Case cases[] = {
        {"50", 50, 1},        {"1000/11", 1000, 11}, {"29.97", 2997, 100},
        {"25/1", 25, 1},      {"90.5", 905, 10},     {"1", 1, 1},
        {"100/1.1", 1000, 11},
    };
    for (const Case& c : cases) {
        FrameRate rate{0, 0};
        std::string error;
        ASSERT_TRUE(ParseFrameRate(c.text, &rate, &error)) << c.text << ": " << error;
        // Compare as fractions: a/b == c/d exactly when a*d == c*b.
        EXPECT_EQ(rate.numerator * c.denominator, c.numerator * rate.denominator) << c.text;
    }
}

TEST(CaptureFrameRate, RefusesNonsenseAndRatesAboveThePacing)
{
    const char* bad[] = {"", "0", "abc", "50fps", "-5", "1/0", "0/5", "90.91", "91", "1000/10",
                         "5.", ".", "1/2/3", "1e3"};
    for (const char* text : bad) {
        FrameRate rate{0, 0};
        std::string error;
        EXPECT_FALSE(ParseFrameRate(text, &rate, &error)) << "'" << text << "' was accepted";
        EXPECT_FALSE(error.empty()) << text;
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
    EXPECT_EQ(FrameOffsetMs(3, ntsc), 100u);  // 100.1
    EXPECT_EQ(SamplesInMs(250), 11025u);
    EXPECT_EQ(SamplesInMs(1), 44u);           // 44.1
    EXPECT_EQ(SamplesInMs(1470), 64827u);
}
