#include "playlist/playlistmodel.h"

#include "base/datapaths.h"
#include "base/error.h"
#include "base/filenames.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace zel {
namespace {

// The play-list's files in a data folder of the test's own.
class PlayListModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ZELMP3_HOME", QFile::encodeName(folder.Path()));
        QDir().mkpath(SettingsFolder());
        names = PlayListFile();
        times = PlayTimesFile();
    }

    test::TempFolder folder;
    QString names;
    QString times;

    // A play-list loaded from the two files and totalled, as the window's load makes it.
    PlayListModel Loaded(const QByteArray& nameBytes, const QByteArray& timeBytes)
    {
        test::WriteBytes(names, nameBytes);
        test::WriteBytes(times, timeBytes);
        PlayListModel model;
        model.Load();
        model.ReCalcPlayTime();
        return model;
    }
};

// The two files pair by line; a pair edited by hand may differ in length, and what the
// play-list shows of them is what the files hold.
TEST_F(PlayListModelTest, LoadPairsTheFilesByLine)
{
    struct Case {
        const char* name;
        QByteArray names;
        QByteArray times;
        QStringList shownNames;
        QStringList shownTimes;
        std::int32_t seconds;
        QString status;
    };
    const Case cases[] = {
        {"even",
         "a\r\nb\r\n",
         "3:07\r\n12:45\r\n",
         {"a", "b"},
         {"3:07", "12:45"},
         952,
         QStringLiteral("[ 2 .::. Songs .::. 15:52 .::. Play Time ] ")},
        {"a name without a time",
         "a\r\nb\r\nc\r\n",
         "0:10\r\n0:20\r\n",
         {"a", "b", "c"},
         {"0:10", "0:20"},
         30,
         QStringLiteral("[ 3 .::. Songs .::. 0:30 .::. Play Time ] ")},
        {"a time without a name",
         "a\r\n",
         "0:10\r\n0:20\r\n",
         {"a"},
         {"0:10", "0:20"},
         30,
         QStringLiteral("[ 1 .::. Songs .::. 0:30 .::. Play Time ] ")},
        {"first name empty",
         "\r\nb\r\n",
         "0:05\r\n0:06\r\n",
         {"", "b"},
         {"0:05", "0:06"},
         11,
         QStringLiteral("No Songs In Play List")},
        {"no files' lines", "", "", {}, {}, 0, QStringLiteral("No Songs In Play List")},
    };
    for (const Case& c : cases) {
        const PlayListModel model = Loaded(c.names, c.times);
        EXPECT_EQ(model.Names(), c.shownNames) << c.name;
        EXPECT_EQ(model.Times(), c.shownTimes) << c.name;
        EXPECT_EQ(model.Seconds(), c.seconds) << c.name;
        EXPECT_EQ(model.Status(), c.status) << c.name;
    }
}

TEST_F(PlayListModelTest, AddAppendsTheNameWithItsTimeAndTotal)
{
    PlayListModel model;
    model.Add(QStringLiteral("Song"), 187.4);
    model.Add(QStringLiteral("Long"), 3722.5); // halves to the even second
    EXPECT_EQ(model.Names(), (QStringList{"Song", "Long"}));
    EXPECT_EQ(model.Times(), (QStringList{"3:07", "1:02:02"}));
    EXPECT_EQ(model.Seconds(), 3910);

    model.Clear();
    EXPECT_TRUE(model.Entries().empty());
    EXPECT_EQ(model.Seconds(), 0);
    EXPECT_EQ(model.Status(), QStringLiteral("No Songs In Play List"));
}

// Two lists side by side could take a new name beside another entry's time; pairs keep
// it with its own, in the lists shown, in the files and in the total.
TEST_F(PlayListModelTest, ASongAddedAfterUnevenFilesKeepsItsOwnTime)
{
    PlayListModel model = Loaded("a\r\nb\r\nc\r\n", "0:10\r\n0:20\r\n");
    model.Add(QStringLiteral("new"), 5);
    EXPECT_EQ(model.Names(), (QStringList{"a", "b", "c", "new"}));
    EXPECT_EQ(model.Times(), (QStringList{"0:10", "0:20", "", "0:05"}));
    EXPECT_EQ(model.Seconds(), 35);
    model.SetSeconds(0);
    model.ReCalcPlayTime();
    EXPECT_EQ(model.Seconds(), 35); // the missing time is passed over, not an end

    model.Save();
    EXPECT_EQ(test::ReadBytes(names), QByteArray("a\r\nb\r\nc\r\nnew\r\n"));
    EXPECT_EQ(test::ReadBytes(times), QByteArray("0:10\r\n0:20\r\n\r\n0:05\r\n"));
    PlayListModel reloaded;
    reloaded.Load();
    EXPECT_EQ(reloaded.Times(), model.Times());
}

TEST_F(PlayListModelTest, RemoveTakesTheNameAndItsTimeOrNothing)
{
    PlayListModel model = Loaded("A\r\nB\r\nC\r\n", "0:10\r\n0:20\r\n");
    model.Remove(0);
    EXPECT_EQ(model.Names(), (QStringList{"B", "C"}));
    EXPECT_EQ(model.Times(), QStringList{"0:20"});

    // C has no time, and no entry lies past the end: both are refused, nothing goes.
    for (int position : {1, 2, -1}) {
        try {
            model.Remove(position);
            ADD_FAILURE() << "removed " << position;
        } catch (const Error& error) {
            EXPECT_EQ(error.Number(), ErrorNumber::InvalidPropertyValue) << position;
            EXPECT_EQ(error.Source(), QStringLiteral("ListBox"));
        }
    }
    EXPECT_EQ(model.Names(), (QStringList{"B", "C"}));
    EXPECT_EQ(model.Times(), QStringList{"0:20"});
}

TEST_F(PlayListModelTest, SaveWritesBothFilesAsTheyLoad)
{
    PlayListModel model = Loaded("A tone\r\n", "0:01\r\n");
    model.Add(QStringLiteral("B tone"), 2);
    model.Save();
    EXPECT_EQ(test::ReadBytes(names), QByteArray("A tone\r\nB tone\r\n"));
    EXPECT_EQ(test::ReadBytes(times), QByteArray("0:01\r\n0:02\r\n"));

    model.Clear();
    model.Save();
    EXPECT_EQ(test::ReadBytes(names), QByteArray());
    EXPECT_EQ(test::ReadBytes(times), QByteArray());
    EXPECT_TRUE(QFile::exists(names) && QFile::exists(times));
}

// Entries of several folders: each keeps the folder it came from, so a change of the
// player's folder moves none of them, and the names file stays one that older versions
// read: a name alone for the player's folder, a folder only where it is another.
TEST_F(PlayListModelTest, AnEntryKeepsTheFolderItWasAddedFrom)
{
    const QString music = QStringLiteral("/music/Artist/Album");
    const QString other = QStringLiteral("/elsewhere/caf\u00e9 songs");
    PlayListModel model;
    model.Add(QStringLiteral("Own"), 1, music + QLatin1Char('/'));
    model.Add(QStringLiteral("Far"), 2, other);
    model.Add(QStringLiteral("Root"), 3, QStringLiteral("/"));
    model.Add(QStringLiteral("Loose"), 4); // no folder: wherever the player is
    EXPECT_EQ(model.Names(), (QStringList{"Own", "Far", "Root", "Loose"}));
    for (const QString& player : {music, QStringLiteral("/changed")}) {
        EXPECT_EQ(model.SongPath(0, player), music + QStringLiteral("/Own.mp3"));
        EXPECT_EQ(model.SongPath(1, player), other + QStringLiteral("/Far.mp3"));
        EXPECT_EQ(model.SongPath(2, player), QStringLiteral("/Root.mp3"));
        EXPECT_EQ(model.SongPath(3, player), player + QStringLiteral("/Loose.mp3"));
    }
    EXPECT_EQ(model.SongPath(4, music), QString());

    model.Save(music);
    EXPECT_EQ(test::ReadBytes(names), QByteArray("Own\r\n/elsewhere/caf\xc3\xa9 songs/Far\r\n"
                                                 "/Root\r\nLoose\r\n"));
    EXPECT_EQ(test::ReadBytes(times), QByteArray("0:01\r\n0:02\r\n0:03\r\n0:04\r\n"));

    // Read back at another place of the player: its bare names are songs of the folder
    // the player shows as they are read, and stay so when it changes.
    PlayListModel reloaded;
    reloaded.Load(QStringLiteral("/later/"));
    EXPECT_EQ(reloaded.Names(), model.Names());
    EXPECT_EQ(reloaded.SongPath(0, QStringLiteral("/again")), QStringLiteral("/later/Own.mp3"));
    EXPECT_EQ(reloaded.SongPath(1, QStringLiteral("/again")), other + QStringLiteral("/Far.mp3"));
    EXPECT_EQ(reloaded.SongPath(2, QStringLiteral("/again")), QStringLiteral("/Root.mp3"));
    EXPECT_EQ(reloaded.StoredNames(QStringLiteral("/later")),
              (QStringList{"Own", "/elsewhere/caf\u00e9 songs/Far", "/Root", "Loose"}));
}

// A names file of an older version holds bare names only: they load as before, songs of
// the player's folder, and save back as they were.
TEST_F(PlayListModelTest, AnOlderNamesFileLoadsAndSavesAsBefore)
{
    const QByteArray old = "A tone\r\nArtist, Other - Title\r\n  spaced  \r\n\r\nlast";
    for (const QString& player : {QString(), QStringLiteral("/music")}) {
        PlayListModel model = Loaded(old, "0:01\r\n");
        if (!player.isEmpty())
            model.Load(player);
        EXPECT_EQ(model.Names(),
                  (QStringList{"A tone", "Artist, Other - Title", "  spaced  ", "", "last"}));
        EXPECT_EQ(model.SongPath(1, QStringLiteral("/now")),
                  (player.isEmpty() ? QStringLiteral("/now") : player) +
                      QStringLiteral("/Artist, Other - Title.mp3"));
        model.Save(player);
        EXPECT_EQ(test::ReadBytes(names), QByteArray("A tone\r\nArtist, Other - Title\r\n"
                                                     "  spaced  \r\n\r\nlast\r\n"));
    }
}

// A folder whose name is not UTF-8 keeps its bytes in the file, as names do.
TEST_F(PlayListModelTest, AFolderThatIsNotUtf8KeepsItsBytes)
{
    test::WriteBytes(names, "/music/caf\xe9/Song\r\n");
    test::WriteBytes(times, "0:05\r\n");
    PlayListModel model;
    model.Load(QStringLiteral("/music"));
    EXPECT_EQ(model.Names(), QStringList{"Song"});
    EXPECT_EQ(FileNameBytes(model.SongPath(0, QStringLiteral("/music"))),
              QByteArray("/music/caf\xe9/Song.mp3"));
    model.Save(QStringLiteral("/music"));
    EXPECT_EQ(test::ReadBytes(names), QByteArray("/music/caf\xe9/Song\r\n"));
}

} // namespace
} // namespace zel
