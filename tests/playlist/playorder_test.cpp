#include "playlist/playorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>
#include <vector>

namespace zel {
namespace {

// Draws that come from a script, so that a test decides what random play sees.
class ScriptedDraws {
public:
    explicit ScriptedDraws(std::deque<int> draws)
        : draws_(std::move(draws))
    {}
    int operator()(int n)
    {
        EXPECT_FALSE(draws_.empty()) << "more draws than scripted";
        if (draws_.empty())
            return 0;
        const int r = draws_.front();
        draws_.pop_front();
        EXPECT_LT(r, n);
        ++used;
        return r;
    }
    int used = 0;

private:
    std::deque<int> draws_;
};

bool Holds(const RandomOrder& order, int position)
{
    return std::find(order.RecentPicks.begin(), order.RecentPicks.end(), position) !=
           order.RecentPicks.end();
}

TEST(RandomOrderTest, RemembersPicksAndCountsEveryDraw)
{
    RandomOrder order;
    // Right after start every slot holds 0, so the first entry counts as chosen.
    ScriptedDraws draws({0, 0, 3, 3, 5});
    EXPECT_EQ(order.Next(20, std::ref(draws)), 3);
    EXPECT_EQ(order.RecentCount, 3); // three draws, two of them refused
    EXPECT_EQ(order.RecentPicks[2], 3);
    EXPECT_EQ(order.Next(20, std::ref(draws)), 5);
    EXPECT_EQ(order.RecentCount, 5);
    EXPECT_EQ(order.RecentPicks[4], 5);
    EXPECT_EQ(order.RecentPicks[3], 0); // the refused draw's slot keeps what it had
}

TEST(RandomOrderTest, SlotCounterStartsAgainAfterTen)
{
    RandomOrder order;
    order.RecentCount = 9;
    // Draws 10, 11 and 12 are counted; the pick goes to slot 1, not to slot 12.
    order.RecentPicks[9] = 7;
    order.RecentPicks[0] = 8;
    ScriptedDraws draws({7, 8, 15});
    EXPECT_EQ(order.Next(20, std::ref(draws)), 15);
    EXPECT_EQ(order.RecentCount, 1);
    EXPECT_EQ(order.RecentPicks[0], 15);
}

TEST(RandomOrderTest, ALongRunOfRefusedDrawsKeepsTheCounterSmall)
{
    RandomOrder order;
    std::deque<int> refused(40000, 0);
    refused.push_back(12);
    ScriptedDraws draws(refused);
    EXPECT_EQ(order.Next(20, std::ref(draws)), 12);
    EXPECT_EQ(order.RecentCount, 1);
}

TEST(RandomOrderTest, EveryPositionHeldTakesTheOneChosenLongestAgo)
{
    struct Case {
        const char* name;
        int count;
        std::deque<int> draws; // the draws while some position is still free
        std::vector<int> picks;
    };
    const Case cases[] = {
        // Slots never written since start hold 0, which so counts as the oldest pick.
        {"one entry", 1, {}, {0, 0, 0}},
        {"two entries", 2, {1}, {1, 0, 1, 0, 1}},
        {"three entries", 3, {2, 1}, {2, 1, 0, 2, 1, 0, 2}},
    };
    for (const Case& c : cases) {
        RandomOrder order;
        ScriptedDraws draws(c.draws);
        std::vector<int> picks;
        for (std::size_t i = 0; i < c.picks.size(); ++i)
            picks.push_back(order.Next(c.count, std::ref(draws)));
        EXPECT_EQ(picks, c.picks) << c.name;
        EXPECT_EQ(draws.used, static_cast<int>(c.draws.size())) << c.name;
    }
}

TEST(RandomOrderTest, RealDrawsSkipHeldPicksAndReachEveryEntry)
{
    for (int count : {1, 2, 3, 5, 10, 11, 12, 40}) {
        RandomOrder order;
        std::set<int> played;
        int previous = -1;
        for (int i = 0; i < 300; ++i) {
            const RandomOrder before = order;
            bool anyFree = false;
            for (int p = 0; p < count; ++p)
                anyFree = anyFree || !Holds(before, p);
            const int r = order.Next(count, [](int n) { return RandomBelow(n); });
            ASSERT_GE(r, 0);
            ASSERT_LT(r, count);
            if (anyFree) {
                EXPECT_FALSE(Holds(before, r)) << count << " entries, pick " << i;
            }
            if (count > 1) {
                EXPECT_NE(r, previous) << count << " entries, pick " << i;
            }
            previous = r;
            played.insert(r);
        }
        // The small lists, where the memory holds every entry, never starve one.
        if (count <= 10) {
            EXPECT_EQ(static_cast<int>(played.size()), count) << count << " entries";
        }
    }
}

TEST(RandomBelowTest, RangeAndDegenerateCounts)
{
    EXPECT_EQ(RandomBelow(0), 0);
    EXPECT_EQ(RandomBelow(1), 0);
    EXPECT_EQ(RandomBelow(-5), 0);
    std::vector<int> seen(7, 0);
    for (int i = 0; i < 7000; ++i) {
        const int r = RandomBelow(7);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 7);
        ++seen[r];
    }
    for (int n : seen)
        EXPECT_GT(n, 700); // about 1000 each
}

TEST(RandomBelowTest, DrawsWithinOneClockTickDiffer)
{
    // The same clock reading at every draw, as many draws in a row within one tick give.
    RandomGenerator generator(42);
    std::set<int> values;
    for (int i = 0; i < 1000; ++i)
        values.insert(RandomBelow(1 << 30, generator, 123456789));
    EXPECT_GT(values.size(), 990u);

    // Two generators fed the same clock readings from different starts differ as well.
    RandomGenerator other(43);
    int equal = 0;
    RandomGenerator first(42);
    for (int i = 0; i < 100; ++i)
        equal += RandomBelow(1000, first, 5) == RandomBelow(1000, other, 5);
    EXPECT_LT(equal, 10);
}

TEST(ListOrderTest, NextPosition)
{
    struct Case {
        const char* name;
        int selected;
        int count;
        bool nextIsEmpty;
        int next;
    };
    const Case cases[] = {
        {"following entry", 1, 4, false, 2},
        {"after the last comes the first", 3, 4, true, 0},
        {"nothing selected plays the first", -1, 4, false, 0},
        {"one entry plays again", 0, 1, true, 0},
        {"an empty name ahead goes back to the first", 1, 4, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextInListOrder(c.selected, c.count, c.nextIsEmpty), c.next) << c.name;
}

} // namespace
} // namespace zel
