/*
 * Pins down the small path, time, number and window placement helpers by comparing their results
 * with fixed expected values. The pure functions run through tables of cases, where the input is
 * streamed into the failure message so that a failing row can be found. The file checks work on
 * real entries in a temporary folder, which the fixture builds anew for each test, so no test sees
 * the files of another.
 */
#include "base/helpers.h"

#include "base/error.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zel {
namespace {

TEST(PathSplitTest, FileNameAndFolder)
{
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    };
    // The folder keeps its trailing slash, so folder plus name gives back the path in each row;
    // "/music/" has an empty name.
    const Case cases[] = {
        {"/music/a.mp3", "a.mp3", "/music/"},
        {"a.mp3", "a.mp3", ""},
        {"/music/", "", "/music/"},
        {"/a.mp3", "a.mp3", "/"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileNameOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
        EXPECT_EQ(FolderOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.folder)) << c.path;
    }
}

TEST(FormatPlayTimeTest, MinutesAndHours)
{
    struct Case {
        int seconds;
        const char* text;
    };
    // Hours appear from 3600 seconds on, and only then are minutes padded: 3725 is 1 hour, 2
    // minutes and 5 seconds, hence "1:02:05", while 65 is "1:05".
    const Case cases[] = {
        {0, "0:00"},       {5, "0:05"},           {59, "0:59"},    {60, "1:00"},
        {65, "1:05"},      {600, "10:00"},        {3599, "59:59"}, {3600, "1:00:00"},
        {3725, "1:02:05"}, {360000, "100:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatPlayTime(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

// Only a non-empty text is required here, not its wording. The smallest 32-bit value matters
// because its negation does not fit in the same type.
TEST(FormatPlayTimeTest, NegativeAndExtremeCountsGiveAText)
{
    for (int seconds : {-1, -59, -3600, std::numeric_limits<std::int32_t>::min(),
                        std::numeric_limits<std::int32_t>::max()})
        EXPECT_FALSE(FormatPlayTime(seconds).isEmpty()) << seconds;
}

// Plain rounding away from zero would turn 222.5 into 223. A value beyond the 32-bit range, or one
// that is not a number, must throw instead of giving a count.
TEST(RoundSecondsTest, HalvesGoToTheEvenNeighbour)
{
    EXPECT_EQ(RoundSeconds(223.5), 224);
    EXPECT_EQ(RoundSeconds(222.5), 222);
    EXPECT_EQ(RoundSeconds(0.49), 0);
    EXPECT_EQ(RoundSeconds(-1.5), -2);
    EXPECT_THROW(RoundSeconds(1e12), Error);
    EXPECT_THROW(RoundSeconds(std::nan("")), Error);
}

class FileExistsTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    QString Path(const char* name) const { return folder.File(QString::fromUtf8(name)); }
    QString Touch(const char* name) const { return test::WriteBytes(Path(name), "x"); }
};

TEST_F(FileExistsTest, OrdinaryFilesOnly)
{
    Touch("song.mp3");
    Touch(".hidden.mp3");
    QDir(folder.Path()).mkdir(QStringLiteral("sub"));
    // Asserted, because without the pipe the check below would pass merely for a missing name.
    ASSERT_EQ(mkfifo(Path("pipe.mp3").toUtf8().constData(), 0600), 0);

    EXPECT_FALSE(FileExists(QString()));
    EXPECT_TRUE(FileExists(Path("song.mp3")));
    EXPECT_FALSE(FileExists(Path("missing.mp3")));
    EXPECT_FALSE(FileExists(Path(".hidden.mp3")));
    EXPECT_FALSE(FileExists(Path("sub")));
    EXPECT_FALSE(FileExists(Path("pipe.mp3")));
    EXPECT_FALSE(FileExists(Path("nofolder/song.mp3")));
}

// Patterns match without regard to case, and a hidden file does not count as a match.
TEST_F(FileExistsTest, WildcardsInTheLastComponent)
{
    Touch("Song One.MP3");
    Touch(".secret.wav");
    EXPECT_TRUE(FileExists(Path("*.mp3")));
    EXPECT_TRUE(FileExists(Path("song ???.mp3")));
    EXPECT_FALSE(FileExists(Path("*.wav"))); // only a hidden one
    EXPECT_FALSE(FileExists(Path("*.wma")));
}

// A path ending in a slash asks whether the folder holds at least one visible ordinary file;
// subfolders and hidden files leave it false.
TEST_F(FileExistsTest, TrailingSlashListsTheFolder)
{
    QDir(folder.Path()).mkdir(QStringLiteral("empty"));
    QDir(folder.Path()).mkdir(QStringLiteral("onlyfolders"));
    QDir(Path("onlyfolders")).mkdir(QStringLiteral("inner"));
    QDir(folder.Path()).mkdir(QStringLiteral("hiddenonly"));
    test::WriteBytes(Path("hiddenonly/.x"), "x");
    QDir(folder.Path()).mkdir(QStringLiteral("full"));
    test::WriteBytes(Path("full/a.txt"), "x");

    EXPECT_FALSE(FileExists(Path("empty/")));
    EXPECT_FALSE(FileExists(Path("onlyfolders/")));
    EXPECT_FALSE(FileExists(Path("hiddenonly/")));
    EXPECT_TRUE(FileExists(Path("full/")));
    EXPECT_FALSE(FileExists(Path("missing/")));
}

// A missing folder gives false, but a path the system cannot look up gives true: one with a null
// character inside, or one of 5000 characters, past Linux's length limits.
TEST_F(FileExistsTest, ListingThatFailsGivesTrue)
{
    EXPECT_TRUE(FileExists(QStringLiteral("/tmp/bad") + QChar(0) + QStringLiteral("name")));
    const QString longName(5000, QLatin1Char('a'));
    EXPECT_TRUE(FileExists(Path("") + longName));
}

TEST(CentreFormTest, MiddleSitsAt47Point5PercentOfTheScreen)
{
    // The middle goes to 0.475 * 12000 = 5700, less half the height of 1000 gives 5200; across,
    // (16000 - 4000) / 2 = 6000.
    const QPointF place = CentredPosition(16000, 12000, 4000, 1000);
    EXPECT_DOUBLE_EQ(place.y(), 5200);
    EXPECT_DOUBLE_EQ(place.x(), 6000);
}

} // namespace
} // namespace zel

namespace zel {
namespace {

TEST(SongPathTest, OneSlashBetweenFolderAndName)
{
    EXPECT_EQ(SongPath(QStringLiteral("/music"), QStringLiteral("a.mp3")),
              QStringLiteral("/music/a.mp3"));
    // The root already ends in a slash, so no second one is added.
    EXPECT_EQ(SongPath(QStringLiteral("/"), QStringLiteral("a.mp3")), QStringLiteral("/a.mp3"));
}

TEST(LeadingNumberTest, ReadsTheNumberATextBeginsWith)
{
    struct Case {
        const char* text;
        double value;
    };
    // Reading stops at the first character that cannot continue the number, so "1.2.3" gives 1.2;
    // with no digits at all the result is 0.
    const Case cases[] = {
        {"250 seconds", 250},
        {"4000000 bytes", 4000000},
        {"", 0},
        {"abc", 0},
        {"  -500", -500},
        {"12.5x", 12.5},
        {"-", 0},
        {"1.2.3", 1.2},
        {"+7", 7},
        {".5", 0.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromLatin1(c.text)), c.value) << c.text;
}

} // namespace
} // namespace zel
