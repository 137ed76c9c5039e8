/*
 * Pins down the play-time arithmetic through tables and direct checks: text is parsed to seconds,
 * seconds are summed into a running 32-bit total, and the total is printed in the play-list's
 * status line.
 */
#include "playlist/playtimes.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace zel {
namespace {

TEST(PlayTimesTest, ThreeFormsAndWhatIsNoPlayTime)
{
    struct Case {
        const char* text;
        std::optional<std::int32_t> seconds;
    };
    // Minutes alone take one or two digits, while hours may be longer. The largest accepted row is
    // exactly the 32-bit maximum: 596523 * 3600 + 14 * 60 + 7 = 2147483647, so one second more
    // gives no value.
    const Case cases[] = {
        {"3:07", 187},
        {"0:00", 0},
        {"12:45", 765},
        {"1:02:03", 3723},
        {"10:00:00", 36000},
        {"596523:14:07", 2147483647},
        // Not one of the three forms.
        {"", std::nullopt},
        {"3", std::nullopt},
        {"307", std::nullopt},
        {"3.07", std::nullopt},
        {"100:00", std::nullopt},
        {"1:2:03", std::nullopt},
        {"1:02:3", std::nullopt},
        {":02:03", std::nullopt},
        {"1:02-03", std::nullopt},
        {"a:07", std::nullopt},
        {"3:0x", std::nullopt},
        {"-1:05", std::nullopt},
        {" 3:07", std::nullopt},
        // Past the 32-bit range.
        {"596523:14:08", std::nullopt},
        {"99999999999:00:00", std::nullopt},
    };
    // An empty optional never equals 0, so a rejected text can't pass for "0:00".
    for (const Case& c : cases)
        EXPECT_EQ(PlayTimeSeconds(QString::fromLatin1(c.text)), c.seconds) << c.text;
}

TEST(PlayTimesTest, TotalStopsAtTheFirstEmptyEntry)
{
    struct Case {
        const char* name;
        QStringList times;
        std::int32_t start;
        std::int32_t total;
    };
    // An empty entry ends the sum, but unreadable text is only skipped: "0:10", "soon", "0:20"
    // gives 30, while an empty middle entry leaves 10.
    const Case cases[] = {
        {"three forms", {"3:07", "12:45", "1:02:03"}, 0, 4675},
        {"added to what was there", {"0:05"}, 10, 15},
        {"empty list", {}, 0, 0},
        {"stops at an empty entry", {"0:10", "", "0:20"}, 0, 10},
        {"first entry empty", {"", "0:20"}, 0, 0},
        {"no play time adds nothing", {"0:10", "soon", "0:20"}, 0, 30},
        {"stays within 32 bits", {"596523:14:07", "0:01"}, 0, 2147483647},
    };
    for (const Case& c : cases) {
        const StringListItems times(c.times);
        EXPECT_EQ(AddPlayTimes(c.start, times), c.total) << c.name;
    }
}

TEST(PlayTimesTest, SongLengthIsAddedToTheNearestSecond)
{
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(AddSongLength(0, 187), 187);
    EXPECT_EQ(AddSongLength(10, 2.6), 13);
    EXPECT_EQ(AddSongLength(10, 2.5), 12); // halves to even
    // The sum is held at the maximum instead of wrapping to a negative total.
    EXPECT_EQ(AddSongLength(Max - 1, 5), Max);
    // A NaN length leaves the total as it was.
    EXPECT_EQ(AddSongLength(7, std::numeric_limits<double>::quiet_NaN()), 7);
}

TEST(PlayTimesTest, StatusLine)
{
    EXPECT_EQ(PlayListStatus(4, 902),
              QStringLiteral("[ 4 .::. Songs .::. 15:02 .::. Play Time ] "));
    // From an hour up, minutes are padded after the hours: 4675 = 3600 + 17 * 60 + 55.
    EXPECT_EQ(PlayListStatus(3, 4675),
              QStringLiteral("[ 3 .::. Songs .::. 1:17:55 .::. Play Time ] "));
}

} // namespace
} // namespace zel
