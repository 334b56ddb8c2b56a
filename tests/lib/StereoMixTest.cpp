// The library's stereo frames and routes: the panning formula worked out by
// hand, the frames worked several at a time against it, and where each voice
// goes for each setting.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fc/StereoMix.h"
#include "sound/Mixer.h"

namespace {

struct PanCase {
    int32_t own, other;
    int percent;
    int16_t expected;
};

TEST(PanSide, WorksTheFormulaRoundsHalvesAwayFromZeroAndClips)
{
    const PanCase cases[] = {
        {1000, 0, 100, 1000},  // full separation: its own sum
        {16256, -16384, 100, 16256},
        {1000, 0, 0, 500},    // none: the mean of both sides
        {-8, 5, 0, -2},       // -3 / 2 = -1.5
        {5, -8, 0, -2},       // both sides alike at 0
        {1, 0, 0, 1},         // 0.5
        {-1, 0, 0, -1},       // -0.5
        {5, -9, 50, 2},       // (750 - 450) / 200 = 1.5
        {-9, 5, 50, -6},      // (-1350 + 250) / 200 = -5.5
        {2, 1, 50, 2},        // 350 / 200 = 1.75
        {1, 2, 50, 1},        // 250 / 200 = 1.25
        {7, -2, 30, 4},       // (910 - 140) / 200 = 3.85
        {1003, -6, 25, 625},  // (125375 - 450) / 200 = 624.625
        {16256, 16256, 37, 16256},
        {40000, 40000, 50, 32767},    // clipped
        {-40000, -30000, 0, -32768},  // -35000, clipped
    };
    for (const PanCase& c : cases) {
        EXPECT_EQ(PanSide(c.own, c.other, c.percent), c.expected)
            << c.own << " " << c.other << " at " << c.percent;
    }
}

TEST(MixStereoFrames, GivesPanSidesSamplesForEveryPercentage)
{
    // Sides of every kind: the extremes, sums that give halves at many
    // percentages (odd and even neighbours), and pseudo-random ones; 1003
    // frames, so that the last few are worked one by one.
    std::vector<int16_t> left, right;
    const int16_t edges[] = {-32768, 32767, -16384, 16256, 0, 1, -1, 2, -2, 3, 99, -101, 5, -9};
    for (int16_t a : edges) {
        for (int16_t b : edges) {
            left.push_back(a);
            right.push_back(b);
        }
    }
    uint32_t seed = 7;
    while (left.size() < 1003) {
        seed = seed * 1103515245u + 12345u;
        left.push_back(int16_t(seed >> 16));
        seed = seed * 1103515245u + 12345u;
        right.push_back(int16_t(seed >> 16));
    }
    std::vector<int16_t> frames(2 * left.size());
    for (int percent = 0; percent <= 100; ++percent) {
        MixStereoFrames(left.data(), right.data(), frames.data(), left.size(), percent);
        for (size_t i = 0; i < left.size(); ++i) {
            const int16_t l = percent == 100 ? left[i] : PanSide(left[i], right[i], percent);
            const int16_t r = percent == 100 ? right[i] : PanSide(right[i], left[i], percent);
            ASSERT_EQ(frames[2 * i], l)
                << "frame " << i << " at " << percent << ": " << left[i] << " " << right[i];
            ASSERT_EQ(frames[2 * i + 1], r)
                << "frame " << i << " at " << percent << ": " << left[i] << " " << right[i];
        }
    }
}

TEST(StereoRoutes, PutsVoicesZeroAndThreeLeftAndVoicesNotHeardNowhere)
{
    struct Case {
        int stereo;
        unsigned heard;
        std::vector<int> routes;
    } cases[] = {
        {StereoMono, 0xF, {MixerRouteFirst, MixerRouteFirst, MixerRouteFirst, MixerRouteFirst}},
        {100, 0xF, {MixerRouteFirst, MixerRouteSecond, MixerRouteSecond, MixerRouteFirst}},
        {0, 0xF, {MixerRouteFirst, MixerRouteSecond, MixerRouteSecond, MixerRouteFirst}},
        {50, 0xD, {MixerRouteFirst, MixerRouteNone, MixerRouteSecond, MixerRouteFirst}},
        {StereoMono, 0x4, {MixerRouteNone, MixerRouteNone, MixerRouteFirst, MixerRouteNone}},
        {StereoMono, 0x0, {MixerRouteNone, MixerRouteNone, MixerRouteNone, MixerRouteNone}},
    };
    for (const Case& c : cases) {
        uint8_t routes[4];
        StereoRoutes(c.stereo, c.heard, routes);
        EXPECT_EQ(c.routes, std::vector<int>(routes, routes + 4)) << c.stereo << " " << c.heard;
    }
}

}  // namespace
