// The pass table against passes counted one by one: sequencers made up for
// the test whose passes settle into rounds of one, two or more lengths after
// a lead-in, and the sums worked out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "fc/PassTable.h"

namespace {

// A made-up sequencer: its place is a number, each pass moves it to
// next[place] and lasts ticks[place] (the first pass from the start may last
// otherwise: firstTicks).
struct Walk {
    std::vector<int> next;
    std::vector<uint64_t> ticks;
    uint64_t firstTicks;
    int calls = 0;
    uint64_t operator()(int& place, bool first)
    {
        ++calls;
        const uint64_t t = first ? firstTicks : ticks[size_t(place)];
        place = next[size_t(place)];
        return t;
    }
};

// The same sums by walking every pass.
uint64_t Slowly(Walk walk, int start, uint64_t passes)
{
    uint64_t total = 0;
    int place = start;
    for (uint64_t k = 0; k < passes; ++k) total += walk(place, k == 0);
    return total;
}

TEST(PassTable, GivesTheSumsOfPassesCountedOneByOne)
{
    const std::vector<Walk> walks = {
        {{0}, {320}, 256},                      // every pass after the first the same
        {{1, 1}, {5, 7}, 3},                    // 3, then 7, 7, 7 ...
        {{1, 2, 1}, {10, 20, 30}, 10},          // 10, then 20, 30, 20, 30 ...
        {{1, 2, 3, 4, 2}, {1, 2, 3, 4, 5}, 9},  // lead-in 9, 2, then 3, 4, 5 repeating
    };
    for (size_t w = 0; w < walks.size(); ++w) {
        PassTable table;
        Walk walk = walks[w];
        table.Walk(0, walk);
        for (uint64_t n = 0; n < 40; ++n) {
            EXPECT_EQ(Slowly(walks[w], 0, n), table.TicksOf(n)) << "walk " << w << ", " << n;
        }
    }
}

TEST(PassTable, WorksOutManyPassesWithoutWalkingThem)
{
    // 256 ticks, then 320 a pass: by hand.
    Walk walk{{0}, {320}, 256};
    PassTable table;
    table.Walk(0, std::ref(walk));
    EXPECT_LE(walk.calls, 3);
    EXPECT_EQ(256 + 320 * (uint64_t(4000000000u) - 1), table.TicksOf(4000000000u));
    // 10, then 20 and 30 by turns: 10 + 25 * (n - 1) for odd n - 1.
    Walk turns{{1, 2, 1}, {10, 20, 30}, 10};
    PassTable two;
    two.Walk(0, std::ref(turns));
    EXPECT_EQ(10u + 50u * 1000000u, two.TicksOf(2000001));
    EXPECT_EQ(10u + 50u * 1000000u + 20u, two.TicksOf(2000002));
    EXPECT_EQ(UINT64_MAX, two.TicksOf(UINT64_MAX));
    EXPECT_EQ(0u, two.TicksOf(0));
    EXPECT_EQ(0u, PassTable().TicksOf(5));
}

}  // namespace
