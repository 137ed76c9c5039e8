/*
 * Checks how lists of entries go to and from text files on disk, by comparing exact bytes after a
 * save and exact entries after a load. Most tests work on one list file in a temporary folder that
 * the fixture makes; the later ones go through the program's own paths, after pointing ZELMP3_HOME
 * at a temporary folder. Saves that have to run out of room take place in a child process under a
 * file size limit, and the parent then looks at what is left on disk.
 */
#include "playlist/liststore.h"

#include "base/datapaths.h"
#include "base/filenames.h"
#include "support/childprocess.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace zel {
namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and no
// list file in it.
class ListStoreTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    // Members are initialised in the order they are declared, so folder has to stay above file,
    // whose initialiser calls it.
    QString file = folder.File(QStringLiteral("PlayList.zel"));

    // Loading appends, so the list is new on each call and the result holds the entries of these
    // bytes alone. The list file is overwritten on the way.
    QStringList Load(const QByteArray& bytes)
    {
        test::WriteBytes(file, bytes);
        StringListItems list;
        LoadListFile(file, list);
        return list.Items();
    }
};

TEST_F(ListStoreTest, LinesBecomeEntries)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList entries;
    };
    // A line break ends an entry rather than separating two: "a\r\n" is one entry, "\r\n" is one
    // empty entry, and no bytes at all are no entry. A last line without its break still counts.
    const Case cases[] = {
        {"comma kept", "Artist, Other - Title\r\n", {QStringLiteral("Artist, Other - Title")}},
        {"surrounding spaces kept", "  padded  \r\n", {QStringLiteral("  padded  ")}},
        {"empty line in the middle", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"last line without CR LF", "a\r\nb", {"a", "b"}},
        {"no trailing empty entry", "a\r\n", {"a"}},
        {"empty file", "", {}},
        {"bare LF ends a line", "a\nb\n", {"a", "b"}},
        {"UTF-8 names", "Ça – ♫\r\n", {QStringLiteral("Ça – ♫")}},
        {"only an empty line", "\r\n", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Load(c.bytes), c.entries) << c.name;
}

TEST_F(ListStoreTest, LoadAppendsAfterWhatTheListHolds)
{
    test::WriteBytes(file, "c\r\n");
    StringListItems list(QStringList{QStringLiteral("a"), QStringLiteral("b")});
    LoadListFile(file, list);
    EXPECT_EQ(list.Items(), (QStringList{"a", "b", "c"}));
}

TEST_F(ListStoreTest, MissingOrUnreadableFileAddsNothing)
{
    StringListItems list(QStringList{QStringLiteral("kept")});
    LoadListFile(folder.File(QStringLiteral("missing.zel")), list);
    // A folder at the path exists but cannot be read as a file. Unlike a file with its read
    // permission removed, it fails for root too.
    QDir(folder.Path()).mkdir(QStringLiteral("folder.zel"));
    LoadListFile(folder.File(QStringLiteral("folder.zel")), list);
    EXPECT_EQ(list.Items(), QStringList{QStringLiteral("kept")});
}

TEST_F(ListStoreTest, SaveWritesCrLfAfterEveryEntry)
{
    SaveListFile(file, StringListItems(QStringList{"Artist, Other - Title", " x ", "", "3:07"}));
    // The empty third entry is a bare CR LF, which is why two breaks follow " x ". The last entry
    // has its break as well.
    EXPECT_EQ(test::ReadBytes(file), QByteArray("Artist, Other - Title\r\n x \r\n\r\n3:07\r\n"));
    // Saving an empty list over a full one has to leave a file of no bytes rather than remove it,
    // so its existence is checked on its own.
    SaveListFile(file, StringListItems());
    EXPECT_EQ(test::ReadBytes(file), QByteArray());
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(ListStoreTest, SaveThenLoadRoundTrips)
{
    const QStringList names{"  lead", "trail  ", "a, b", "", "Ünïcode ♪"};
    SaveListFile(file, StringListItems(names));
    StringListItems loaded;
    LoadListFile(file, loaded);
    EXPECT_EQ(loaded.Items(), names);
}

// A song's name that is not UTF-8 is stored by its bytes and loads back as the same name;
// every other line is stored as ever.
TEST_F(ListStoreTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    QByteArray bytes = "plain\r\nÇa – ♫\r\n";
    QStringList names{QStringLiteral("plain"), QStringLiteral("Ça – ♫")};
    for (const test::OddName& name : test::NamesNotUtf8()) {
        // The same cut of four bytes goes into the expected file and the expected entries, which
        // keeps the two in step.
        bytes += name.bytes.chopped(4) + "\r\n";
        names << FileNameText(name.bytes.chopped(4));
    }
    SaveListFile(file, StringListItems(names));
    // The saved file has to be read before the next check, because Load writes its own bytes over
    // it.
    EXPECT_EQ(test::ReadBytes(file), bytes);
    EXPECT_EQ(Load(bytes), names);
    // Two plain names come before the loop's, so 6 and 7 are the fifth and sixth of
    // NamesNotUtf8(). Another name in front, or a new order there, moves them.
    EXPECT_NE(names[6], names[7]); // the look-alikes
}

// A byte order mark is the file's, once, at its start; a name may still begin with U+FEFF,
// in the first line or any other, and keeps it through every save and load.
TEST_F(ListStoreTest, NamesBeginningWithAByteOrderMarkKeepIt)
{
    const QString mark(QChar(0xFEFF));
    EXPECT_EQ(Load("a\r\n\xEF\xBB\xBF\xEF\xBB\xBF\r\n"), (QStringList{"a", mark + mark}));
    // Of the two marks at the start, the first is the file's and is dropped, the second belongs to
    // the name. The literal is split because a hex escape takes in every hex digit after it, and
    // the "f" of "first" is one.
    EXPECT_EQ(Load("\xEF\xBB\xBF\xEF\xBB\xBF"
                   "first\r\n"),
              QStringList{mark + "first"});

    const QStringList names{mark + "first", mark, "b"};
    // Each round saves the same names, so the second is a save over a file that already begins
    // with a mark.
    for (int round = 0; round < 2; ++round) {
        SaveListFile(file, StringListItems(names));
        StringListItems loaded;
        LoadListFile(file, loaded);
        EXPECT_EQ(loaded.Items(), names) << "round " << round;
    }
}

TEST_F(ListStoreTest, UnequalFilesLoadUnchanged)
{
    const QString times = folder.File(QStringLiteral("PlayTimes.zel"));
    test::WriteBytes(file, "one\r\ntwo\r\nthree\r\n");
    test::WriteBytes(times, "1:00\r\n2:00\r\n");
    StringListItems names;
    StringListItems playTimes;
    LoadListFile(file, names);
    LoadListFile(times, playTimes);
    // Each file is loaded by itself, so the third name simply has no time: neither list is padded
    // or cut to match the other.
    EXPECT_EQ(names.ListCount(), 3);
    EXPECT_EQ(playTimes.ListCount(), 2);
}

TEST_F(ListStoreTest, FailedSaveKeepsThePlayListThatWasThere)
{
    test::WriteBytes(file, "old\r\n");
    // A child process whose file size limit is too small for the new list.
    test::RunInChild([&] {
        test::ChildReport report;
        // The new name takes 18 bytes and its CR LF two more, well over the limit of 4. If the
        // limit cannot be set, that is reported and the save is skipped, since without a limit it
        // would replace the old list.
        const QString limited = test::LimitFileSize(4);
        if (!limited.isEmpty())
            report.Add(QStringLiteral("error"), limited);
        else
            SaveListFile(file, StringListItems(QStringList{QStringLiteral("a much longer name")}));
        return report;
    });
    EXPECT_EQ(test::ReadBytes(file), QByteArray("old\r\n"));
    // Hidden files are listed too, so a temporary file left behind by the failed save would show
    // up here.
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("PlayList.zel")});
}

TEST_F(ListStoreTest, SaveIntoMissingFolderWritesNothing)
{
    // A save does not make the folder it is to write into.
    SaveListFile(folder.File(QStringLiteral("none/PlayList.zel")),
                 StringListItems(QStringList{QStringLiteral("a")}));
    EXPECT_FALSE(QDir(folder.File(QStringLiteral("none"))).exists());
}

TEST_F(ListStoreTest, OnlyNamesWithoutLineBreaksComeBackAsOneEntry)
{
    const QString names[] = {
        QStringLiteral("plain"),      QStringLiteral("Artist, Other - Title"),
        QStringLiteral("  spaced  "), QStringLiteral("tab\there"),
        QStringLiteral("two\nlines"), QStringLiteral("carriage\rreturn"),
        QStringLiteral("ends\r\n"),
    };
    // A name with a break in it is saved as it is and falls apart on loading: "two\nlines" comes
    // back as two entries, since a bare LF ends a line.
    for (const QString& name : names) {
        SaveListFile(file, StringListItems(QStringList{name}));
        StringListItems back;
        LoadListFile(file, back);
        // Whatever FitsOnOneLine lets through must survive the file unchanged.
        if (FitsOnOneLine(name)) {
            EXPECT_EQ(back.Items(), QStringList{name}) << name.toStdString();
        }
    }
    // The loop would also pass if FitsOnOneLine refused every name, so these fixed answers pin it
    // from both sides.
    EXPECT_TRUE(FitsOnOneLine(QStringLiteral("tab\there")));
    EXPECT_FALSE(FitsOnOneLine(QStringLiteral("two\nlines")));
    EXPECT_FALSE(FitsOnOneLine(QStringLiteral("carriage\rreturn")));
}

TEST(SettingsFolderTest, PreparedOuterFirstAndFilesCreatedEmpty)
{
    test::TempFolder base;
    // Neither cfg nor the folder inside it exists yet, so both levels have to be made. The
    // variable belongs to the whole process and is not put back, so a later test that uses the
    // program's paths has to set it again.
    qputenv("ZELMP3_HOME", (base.Path() + QStringLiteral("/cfg/ZEL Mp3")).toUtf8());
    PrepareSettingsFolder();
    EXPECT_TRUE(QDir(SettingsFolder()).exists());

    CreateMissingListFiles();
    EXPECT_EQ(test::ReadBytes(PlayListFile()), QByteArray());
    EXPECT_TRUE(QFile::exists(PlayTimesFile()));

    // An existing folder with files stays as it is; existing lists are not emptied.
    test::WriteBytes(PlayListFile(), "kept\r\n");
    PrepareSettingsFolder();
    CreateMissingListFiles();
    EXPECT_EQ(test::ReadBytes(PlayListFile()), QByteArray("kept\r\n"));
}

// The play-list's own calls, on the program's files: what one saves the other loads, and a
// save that cannot write the times changes neither file.
TEST(PlayListFilesTest, SavedTogetherAndLoadedTogether)
{
    test::TempFolder base;
    qputenv("ZELMP3_HOME", QFile::encodeName(base.Path()));
    // The folder has to exist first, because a save into a missing one writes nothing.
    QDir().mkpath(SettingsFolder());
    const QStringList names{"One", "Two, too", ""};
    const QStringList times{"3:07", "1:02:03", "0:00"};
    SavePlayList(StringListItems(names), StringListItems(times));
    StringListItems loadedNames(QStringList{QStringLiteral("kept in front")});
    StringListItems loadedTimes;
    LoadPlayList(loadedNames, loadedTimes);
    // The names list starts with one entry and the times list with none, which shows that loading
    // appends here too and does not line the two up.
    EXPECT_EQ(loadedNames.Items(), QStringList{QStringLiteral("kept in front")} + names);
    EXPECT_EQ(loadedTimes.Items(), times);

    const QByteArray namesBefore = test::ReadBytes(PlayListFile());
    const QByteArray timesBefore = test::ReadBytes(PlayTimesFile());
    test::RunInChild([&] {
        test::ChildReport report;
        // Room for the new names, not for the new times.
        const QString limited = test::LimitFileSize(8);
        if (!limited.isEmpty())
            report.Add(QStringLiteral("error"), limited);
        else
            SavePlayList(StringListItems(QStringList{QStringLiteral("A")}),
                         StringListItems(QStringList{QStringLiteral("12:34:56")}));
        return report;
    });
    // The limit of 8 holds for each file: "A\r\n" takes 3 bytes and fits, "12:34:56\r\n" takes 10
    // and does not. The names could have been written, so their old bytes show that a failure in
    // the times holds back both.
    EXPECT_EQ(test::ReadBytes(PlayListFile()), namesBefore);
    EXPECT_EQ(test::ReadBytes(PlayTimesFile()), timesBefore);
    EXPECT_EQ(QDir(SettingsFolder()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("PlayList.zel"), QStringLiteral("PlayTimes.zel")}));
}

// EnsureFolder makes one level at a time: asked for a/b while a is missing, it makes neither.
TEST(SettingsFolderTest, EnsureFolderNeedsItsParent)
{
    test::TempFolder base;
    EnsureFolder(base.File(QStringLiteral("a/b")));
    EXPECT_FALSE(QDir(base.File(QStringLiteral("a"))).exists());
    EnsureFolder(base.File(QStringLiteral("a")));
    // The repeated call is deliberate: a folder that already exists has to be accepted and left in
    // place.
    EnsureFolder(base.File(QStringLiteral("a")));
    EXPECT_TRUE(QDir(base.File(QStringLiteral("a"))).exists());
}

} // namespace
} // namespace zel
