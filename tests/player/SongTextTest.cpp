#include <gtest/gtest.h>

#include <string>

#include "player/Player.h"

namespace {

std::string Format(long long entries, long long rows, long long ticks, size_t size = 256)
{
    char out[256];
    FormatSongLength(out, size, entries, rows, ticks);
    return out;
}

TEST(FormatSongLength, SaysEachCountWithItsUnit)
{
    // 3840 ticks at 50 a second: 76.80 s, or 1 minute 16.80 s.
    EXPECT_EQ(Format(20, 640, 3840),
              "20 sequence entries, 640 rows, 3840 ticks: 76.80 seconds (1:16.80) at 50 ticks "
              "a second, then it loops");
    // 144 ticks: 2 whole seconds and 44 ticks of 0.02 s; under a minute, no minutes.
    EXPECT_EQ(Format(4, 32, 144),
              "4 sequence entries, 32 rows, 144 ticks: 2.88 seconds at 50 ticks a second, "
              "then it loops");
}

TEST(FormatSongLength, SingularForOne)
{
    EXPECT_EQ(Format(1, 1, 1),
              "1 sequence entry, 1 row, 1 tick: 0.02 seconds at 50 ticks a second, then it loops");
}

TEST(FormatSongLength, MinutesFromExactlyOneMinute)
{
    // 2999 ticks are 59.98 s; 3000 are 60.00 s, the first with minutes.
    EXPECT_NE(Format(1, 1, 2999).find(": 59.98 seconds at"), std::string::npos);
    EXPECT_NE(Format(1, 1, 3000).find(": 60.00 seconds (1:00.00) at"), std::string::npos);
    // 10 minutes 5 seconds and 3 ticks: 30253 ticks.
    EXPECT_NE(Format(1, 1, 30253).find(": 605.06 seconds (10:05.06) at"), std::string::npos);
}

TEST(FormatSongLength, CutsToTheGivenSizeWithATerminatingNul)
{
    EXPECT_EQ(Format(20, 640, 3840, 9), "20 seque");
    char untouched[4] = {'x', 'y', 'z', 0};
    FormatSongLength(untouched, 0, 1, 1, 1);
    EXPECT_EQ(std::string(untouched), "xyz");
}

}  // namespace
