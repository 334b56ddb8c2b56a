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
        // Asked for all at once, and pass by pass.
        PassTable<int> table(0);
        table.WalkTo(40, walks[w]);
        PassTable<int> stepwise(0);
        for (uint64_t n = 0; n < 40; ++n) {
            EXPECT_EQ(Slowly(walks[w], 0, n), table.TicksOf(n)) << "walk " << w << ", " << n;
            stepwise.WalkTo(n, walks[w]);
            EXPECT_EQ(Slowly(walks[w], 0, n), stepwise.TicksOf(n)) << "walk " << w << ", " << n;
        }
    }
}

TEST(PassTable, WorksOutManyPassesWithoutWalkingThem)
{
    // 256 ticks, then 320 a pass: by hand.
    Walk walk{{0}, {320}, 256};
    PassTable<int> table(0);
    table.WalkTo(4000000000u, std::ref(walk));
    EXPECT_LE(walk.calls, 3);
    EXPECT_EQ(256 + 320 * (uint64_t(4000000000u) - 1), table.TicksOf(4000000000u));
    // 10, then 20 and 30 by turns: 10 + 25 * (n - 1) for odd n - 1.
    Walk turns{{1, 2, 1}, {10, 20, 30}, 10};
    PassTable<int> two(0);
    two.WalkTo(UINT64_MAX, std::ref(turns));
    EXPECT_EQ(10u + 50u * 1000000u, two.TicksOf(2000001));
    EXPECT_EQ(10u + 50u * 1000000u + 20u, two.TicksOf(2000002));
    EXPECT_EQ(UINT64_MAX, two.TicksOf(UINT64_MAX));
    EXPECT_EQ(0u, two.TicksOf(0));
    EXPECT_EQ(0u, PassTable<int>(0).TicksOf(0));
}

TEST(PassTable, WalksNoFurtherThanAsked)
{
    // A sequencer that repeats only after 100 000 passes of 7 ticks (the
    // first 9): two passes are two walks, then five more are three more.
    std::vector<int> next(100000);
    for (int i = 0; i < 100000; ++i) next[size_t(i)] = (i + 1) % 100000;
    Walk walk{next, std::vector<uint64_t>(100000, 7), 9};
    PassTable<int> table(0);
    table.WalkTo(2, std::ref(walk));
    EXPECT_EQ(2, walk.calls);
    EXPECT_FALSE(table.Repeats());
    EXPECT_EQ(9u + 7u, table.TicksOf(2));
    table.WalkTo(1, std::ref(walk));
    EXPECT_EQ(2, walk.calls);
    table.WalkTo(5, std::ref(walk));
    EXPECT_EQ(5, walk.calls);
    EXPECT_EQ(9u + 4 * 7u, table.TicksOf(5));
    // Not walked yet: no number is made up.
    EXPECT_EQ(UINT64_MAX, table.TicksOf(6));
    // Asked for more than there are before the repeat: the walk stops there,
    // at pass 100 001, which ends where pass 1 ended.
    walk.calls = 0;
    PassTable<int> all(0);
    all.WalkTo(UINT64_MAX, std::ref(walk));
    EXPECT_EQ(100001, walk.calls);
    EXPECT_EQ(1u, all.CycleFrom());
    EXPECT_EQ(100000u, all.CycleLength());
    EXPECT_TRUE(all.Repeats());
    EXPECT_EQ(9u + 7u * 299999u, all.TicksOf(300000));
}

}  // namespace
