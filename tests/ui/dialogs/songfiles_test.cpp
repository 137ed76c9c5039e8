/*
 * Renames and moves real files in temporary folders, then compares the outcome returned, the boxes
 * shown and the bytes left on disk. A recorder takes the place of the message service: a test
 * queues the picked folder and the answers before the call, and reads the recorded boxes after it.
 * Failures that need a file size limit or another user's rights are provoked in a child process,
 * which reports back in text values, while the parent checks the files.
 */
#include "base/messages.h"
#include "ui/dialogs/songfiles.h"

#include "support/childprocess.h"
#include "support/faults.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace zel {
namespace {

using test::FileNames;
using test::ReadBytes;
using test::SetMode;
using test::TempFolder;
using test::WriteBytes;

// The bytes depend on the size and position alone, so calling this again with the same size gives
// the content to compare with. Without the i / 251 term the pattern would repeat every 256 bytes;
// with it byte 0 is 0 and byte 256 is 1 (1792 + 1, cut to eight bits), so a shifted block shows
// up.
QByteArray Song(int size = 20000)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

// The order of the members matters: scope refers to boxes, so boxes is built before it and
// destroyed after it.
class SongFilesTest : public ::testing::Test {
protected:
    TempFolder folder;
    MessageRecorder boxes;
    ScopedMessageService scope{boxes};
};

TEST(NewNameProblemTest, OnlyPlainFileNamesPass)
{
    struct Case {
        QString name;
        bool refused;
    };
    // An empty answer from NewNameProblem means the name may be used. A slash would point into
    // another folder, and a zero character would end the name early in system calls that take C
    // strings. Three dots, unlike one or two, are an ordinary name.
    const Case cases[] = {
        {QString(), true},
        {QStringLiteral("."), true},
        {QStringLiteral(".."), true},
        {QStringLiteral("/"), true},
        {QStringLiteral("../up.mp3"), true},
        {QStringLiteral("sub/song.mp3"), true},
        {QStringLiteral("song.mp3") + QChar(0) + QStringLiteral("x"), true},
        {QStringLiteral("Artist - Song.mp3"), false},
        {QStringLiteral("..."), false},
        {QStringLiteral(" "), false},
        {QStringLiteral(".hidden.mp3"), false},
        {QStringLiteral("back\\slash.mp3"), false}, // an ordinary character here
    };
    for (const Case& c : cases)
        EXPECT_EQ(!NewNameProblem(c.name).isEmpty(), c.refused) << c.name.toStdString();
}

// The new name is used exactly as typed: spaces at the ends stay, a missing extension is not
// added, and a change of case alone counts as a rename.
TEST_F(SongFilesTest, RenameTakesTheTextAsItStands)
{
    struct Case {
        const char* from;
        const char* to;
        RenameOutcome outcome;
        const char* left; // the one file afterwards
    };
    const Case cases[] = {
        {"artist-song.mp3", "Artist - Song.mp3", RenameOutcome::Renamed, "Artist - Song.mp3"},
        {"SONG.MP3", "song.mp3", RenameOutcome::Renamed, "song.mp3"},
        {"song.mp3", "song.mp3", RenameOutcome::Unchanged, "song.mp3"},
        {"song.mp3", "song", RenameOutcome::Renamed, "song"},
        {"song.mp3", " Song.mp3 ", RenameOutcome::Renamed, " Song.mp3 "},
        {"song.mp3", "", RenameOutcome::Refused, "song.mp3"},
        {"song.mp3", "..", RenameOutcome::Refused, "song.mp3"},
        {"song.mp3", "../song.mp3", RenameOutcome::Refused, "song.mp3"},
    };
    for (const Case& c : cases) {
        // A fresh folder for each row, so that its listing holds nothing but this row's result.
        TempFolder work;
        WriteBytes(work.File(QString::fromUtf8(c.from)), Song());
        // The recorder is shared by the rows; without this, the count of one box per refusal would
        // include earlier refusals.
        boxes.boxes.clear();
        EXPECT_EQ(RenameSong(work.Path(), QString::fromUtf8(c.from), QString::fromUtf8(c.to)),
                  c.outcome)
            << c.from << " -> " << c.to;
        EXPECT_EQ(FileNames(work.Path()), QStringList{QString::fromUtf8(c.left)}) << c.to;
        EXPECT_EQ(ReadBytes(work.File(QString::fromUtf8(c.left))), Song());
        // Looks in the folder above, where "../song.mp3" would have put the song.
        EXPECT_EQ(
            FileNames(QFileInfo(work.Path()).absolutePath()).contains(QStringLiteral("song.mp3")),
            false);
        if (c.outcome == RenameOutcome::Refused) {
            ASSERT_EQ(boxes.boxes.size(), 1u) << c.to;
            EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Rename Error"));
            // The fixed name fits because each refused row starts from song.mp3.
            EXPECT_TRUE(
                boxes.boxes[0].text.startsWith(QStringLiteral("Cannot rename \"song.mp3\"")));
        } else {
            EXPECT_TRUE(boxes.boxes.empty()) << c.to;
        }
    }
}

// The name itself is acceptable but taken, so the outcome is Failed and not Refused, under a
// different title. The two sizes, 100 and 200 bytes, would reveal either file overwriting the
// other.
TEST_F(SongFilesTest, RenameOntoAnExistingFileKeepsBoth)
{
    WriteBytes(folder.File(QStringLiteral("a.mp3")), Song(100));
    WriteBytes(folder.File(QStringLiteral("b.mp3")), Song(200));
    EXPECT_EQ(RenameSong(folder.Path(), QStringLiteral("a.mp3"), QStringLiteral("b.mp3")),
              RenameOutcome::Failed);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Error Renaming File"));
    EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("a.mp3"))), Song(100));
    EXPECT_EQ(ReadBytes(folder.File(QStringLiteral("b.mp3"))), Song(200));
}

// Starts each test with two folders side by side: one holding a single song, the other empty.
class MoveTest : public SongFilesTest {
protected:
    void SetUp() override
    {
        from = folder.File(QStringLiteral("from"));
        to = folder.File(QStringLiteral("to"));
        ASSERT_TRUE(QDir().mkpath(from));
        ASSERT_TRUE(QDir().mkpath(to));
        WriteBytes(from + QStringLiteral("/a song.mp3"), Song());
    }
    // Queues the picker's folder and the answer to the question that follows, then runs the move.
    // An empty target stands for a cancelled picker.
    MoveOutcome Move(const QString& target, MsgResult answer = MsgResult::Yes)
    {
        boxes.QueueFolder(target);
        boxes.QueueAnswer(answer);
        return MoveSong(from, QStringLiteral("a song.mp3"));
    }
    // Moves the song to `to` in a child under `limit` (see RunInLimitedChild), the user
    // answering yes: "moved" or "kept" (copied, not removed), and each "box" shown.
    test::ChildReport MoveInChild(const std::function<QString()>& limit)
    {
        return test::RunInLimitedChild(limit, [this] {
            // Boxes recorded in the child do not reach the parent's recorder, so the child queues
            // its own answers and sends its boxes back in the report.
            MessageRecorder child;
            ScopedMessageService childScope(child);
            child.QueueFolder(to);
            child.QueueAnswer(MsgResult::Yes);
            const MoveOutcome outcome = MoveSong(from, QStringLiteral("a song.mp3"));
            test::ChildReport out;
            // Truth values arrive in the parent as the texts "1" and "0".
            out.Add(QStringLiteral("moved"), outcome == MoveOutcome::Moved);
            out.Add(QStringLiteral("kept"), outcome == MoveOutcome::CopiedNotRemoved);
            test::AddBoxes(out, child);
            return out;
        });
    }
    // Titles in the order shown, so one comparison checks both which boxes came and their
    // sequence.
    QStringList Titles() const
    {
        QStringList titles;
        for (const MessageRequest& box : boxes.boxes)
            titles << box.title;
        return titles;
    }
    QString from;
    QString to;
};

TEST_F(MoveTest, YesCopiesThenRemovesTheSong)
{
    // The target is given with a slash at its end, yet the question below names the folder without
    // it.
    EXPECT_EQ(Move(to + QLatin1Char('/')), MoveOutcome::Moved);
    ASSERT_EQ(boxes.folderRequests.size(), 1u);
    EXPECT_EQ(boxes.folderRequests[0].title, QStringLiteral("Select Folder"));
    EXPECT_EQ(boxes.folderRequests[0].start, from);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Mp3 Mover"));
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Move a song.mp3 To ") + to + QLatin1Char('?'));
    EXPECT_EQ(boxes.boxes[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.boxes[0].icon, MsgIcon::None);
    EXPECT_EQ(FileNames(from), QStringList());
    EXPECT_EQ(FileNames(to), QStringList{QStringLiteral("a song.mp3")});
    EXPECT_EQ(ReadBytes(to + QStringLiteral("/a song.mp3")), Song());
    EXPECT_TRUE(FolderChanged(MoveOutcome::Moved));
}

TEST_F(MoveTest, EndsWithoutTouchingAFileBeforeTheCopy)
{
    // No song, a cancelled picker, a No: nothing asked beyond that point, nothing done.
    EXPECT_EQ(MoveSong(from, QString()), MoveOutcome::NothingToMove);
    EXPECT_TRUE(boxes.folderRequests.empty());
    EXPECT_EQ(Move(QString()), MoveOutcome::Cancelled);
    EXPECT_TRUE(boxes.boxes.empty());
    // The cancelled move never used its queued Yes. Left there, it would answer the next question
    // ahead of the No and the song would be moved.
    boxes.answers.clear();
    EXPECT_EQ(Move(to, MsgResult::No), MoveOutcome::Declined);
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("Mp3 Mover")});
    for (MoveOutcome outcome :
         {MoveOutcome::NothingToMove, MoveOutcome::Cancelled, MoveOutcome::Declined})
        EXPECT_FALSE(FolderChanged(outcome));
    EXPECT_EQ(FileNames(from), QStringList{QStringLiteral("a song.mp3")});
    EXPECT_EQ(FileNames(to), QStringList());
    // An empty target joined with "/a song.mp3" would name a file in the root folder, so that
    // place is checked too.
    EXPECT_EQ(FileNames(QDir::rootPath()).contains(QStringLiteral("a song.mp3")), false);
}

// The same folder is spelt four ways: plainly, with a slash at the end, through a symbolic link
// and by way of "..". Comparing the texts of the paths would catch only the first, and copying a
// song onto itself could destroy it.
TEST_F(MoveTest, TheSongsOwnFolderIsRefused)
{
    const QString link = folder.File(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(from, link));
    for (const QString& target :
         {from, from + QLatin1Char('/'), link, to + QStringLiteral("/../from")}) {
        boxes.boxes.clear();
        EXPECT_EQ(Move(target), MoveOutcome::Failed) << target.toStdString();
        // The refusal comes after the question has been answered with Yes, not in place of it.
        EXPECT_EQ(Titles(), (QStringList{"Mp3 Mover", "Sorry,"})) << target.toStdString();
        EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("Error Moving"));
        EXPECT_EQ(boxes.boxes[1].icon, MsgIcon::None);
        EXPECT_EQ(FileNames(from), QStringList{QStringLiteral("a song.mp3")});
        EXPECT_EQ(ReadBytes(from + QStringLiteral("/a song.mp3")), Song());
    }
}

TEST_F(MoveTest, AFailedCopyKeepsTheSongAndWhatTheTargetHeld)
{
    struct Case {
        const char* name;
        // Null and empty differ here: QByteArray() means that no file is put there, while
        // QByteArray("") puts one of zero bytes there.
        QByteArray existing; // a file of the song's name in the target, or none
        QString target;
    };
    const Case cases[] = {
        {"replace declined", "older song", to},
        {"replace of an empty file declined", QByteArray(""), to},
        {"missing folder", QByteArray(), folder.File(QStringLiteral("gone"))},
    };
    for (const Case& c : cases) {
        const QString existing = c.target + QStringLiteral("/a song.mp3");
        // The first two rows share a target, so what the earlier one left is cleared away first.
        QFile::remove(existing);
        if (!c.existing.isNull())
            WriteBytes(existing, c.existing);
        boxes.boxes.clear();
        boxes.QueueFolder(c.target);
        // Answers are taken in the order queued, so the Yes must go in before the No.
        boxes.QueueAnswer(MsgResult::Yes); // the move
        boxes.QueueAnswer(MsgResult::No);  // replacing the file there
        EXPECT_EQ(MoveSong(from, QStringLiteral("a song.mp3")), MoveOutcome::Failed) << c.name;
        EXPECT_EQ(Titles().last(), QStringLiteral("Sorry,")) << c.name;
        EXPECT_EQ(ReadBytes(from + QStringLiteral("/a song.mp3")), Song()) << c.name;
        if (!c.existing.isNull()) {
            // Checked apart from the bytes, because an empty file and a missing one could both
            // read as no bytes.
            EXPECT_TRUE(QFile::exists(existing)) << c.name;
            EXPECT_EQ(ReadBytes(existing), c.existing) << c.name;
        }
    }
    // What remains is the second row's empty file, with no partial copy beside it.
    EXPECT_EQ(FileNames(to), QStringList{QStringLiteral("a song.mp3")});
}

// A song of zero bytes is not moved: the move ends as Failed, the source stays and the target
// folder is left empty.
TEST_F(MoveTest, AnEmptySongStaysAndItsCopyGoes)
{
    const QString source = from + QStringLiteral("/a song.mp3");
    WriteBytes(source, QByteArray(""));
    EXPECT_EQ(Move(to), MoveOutcome::Failed);
    EXPECT_EQ(Titles(), (QStringList{"Mp3 Mover", "Sorry,"}));
    EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("Error Moving"));
    EXPECT_EQ(FileNames(from), QStringList{QStringLiteral("a song.mp3")});
    EXPECT_EQ(FileNames(to), QStringList());
    // Failed counts as a change although both folders look here as they did before, so a true
    // answer does not prove that the song has left.
    EXPECT_TRUE(FolderChanged(MoveOutcome::Failed));
}

TEST_F(MoveTest, ACopyCutShortByAFullDiskKeepsTheSong)
{
    const QString source = from + QStringLiteral("/a song.mp3");
    // Written by the parent, outside the limit. The 20000 bytes from SetUp would fit within the
    // child's 262144, so a song of 1048576 bytes takes their place.
    WriteBytes(source, Song(1 << 20));
    // Room for a quarter of the song only.
    const auto report = MoveInChild([] { return test::LimitFileSize(256 * 1024); });
    EXPECT_EQ(report.Value(QStringLiteral("moved")), QStringLiteral("0"));
    EXPECT_EQ(report.Values(QStringLiteral("box")).last(), QStringLiteral("Sorry,|Error Moving"));
    EXPECT_EQ(ReadBytes(source), Song(1 << 20));
    // The part already written is cleaned up, so no truncated song is left behind.
    EXPECT_EQ(FileNames(to), QStringList());
}

TEST_F(MoveTest, ASongThatCannotBeRemovedIsKeptBesideItsCopy)
{
    // The child runs as another user, who must be able to pass through the temporary folder to
    // reach the two inside it.
    test::OpenToEverybody(folder.Path());
    SetMode(from, 0555); // nobody may read the song but not take it out of its folder
    // Taking a file out of a folder needs write permission on the folder, not on the file. So the
    // song can be read and its copy written, and only the removal fails.
    SetMode(from + QStringLiteral("/a song.mp3"), 0644);
    SetMode(to, 0777);
    // Root is not held back by these modes, hence the change of user.
    const auto report = MoveInChild(test::DropToNobody);
    // Gives the owner write permission again, without which the song could not be deleted when the
    // temporary folder is cleaned up.
    SetMode(from, 0700);
    EXPECT_EQ(report.Value(QStringLiteral("kept")), QStringLiteral("1"));
    const QStringList shown = report.Values(QStringLiteral("box"));
    // The question comes first, then the notice that the original is still there.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains(QStringLiteral("copied, but the original could not be removed")))
        << shown[1].toStdString();
    EXPECT_EQ(ReadBytes(from + QStringLiteral("/a song.mp3")), Song());
    EXPECT_EQ(ReadBytes(to + QStringLiteral("/a song.mp3")), Song());
    // The target gained a file, so this outcome counts as a change even though the source kept its
    // song.
    EXPECT_TRUE(FolderChanged(MoveOutcome::CopiedNotRemoved));
}

} // namespace
} // namespace zel
