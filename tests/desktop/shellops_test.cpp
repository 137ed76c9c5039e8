/*
 * Exercises the shell operations for deleting to the trash, copying, renaming and picking folders
 * against real files in temporary folders. A recorder installed as the message service stands in
 * for the user: a test queues its answers first, calls the operation, then checks the return
 * value, the boxes shown and what is left on disk. Operations that need fewer rights, a file size
 * limit or a second disk run in a child process, so the test process keeps its own state. What the
 * child saw comes back as named text values in a report. Environment variables are redirected by a
 * scoped guard, which puts the old value back when it goes out of scope.
 */
#include "desktop/shellops.h"

#include "base/messages.h"
#include "support/childprocess.h"
#include "support/faults.h"
#include "support/fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zel {
namespace {

using test::AddBoxes;
using test::ChildReport;
using test::EntryNames;
using test::ReadBytes;
using test::RunInChild;
using test::SetMode;
using test::TempFolder;
using test::WriteBytes;

// Changes one environment variable for the life of the object. Guards on the same variable may
// nest: the inner one saves the outer one's value and puts it back, as they are destroyed in
// reverse order.
class EnvGuard {
public:
    // The old state is read in the initialisers, which run before the body overwrites the
    // variable.
    EnvGuard(const char* name, const QByteArray& value)
        : name_(name)
        , had_(qEnvironmentVariableIsSet(name))
        , old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    // A variable that was unset is removed again rather than set to an empty value. qgetenv
    // returns an empty array in both cases, so had_ is what tells them apart.
    ~EnvGuard()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly after somebody else had changed
    // it.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard. The callers here pass string
    // literals.
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Builds song content that is the same on each call, so a test can compare a file with a fresh
// Song() instead of keeping the bytes. The i / 251 term keeps the 256-byte blocks from being
// identical: byte 0 is 0, while byte 256 is (1792 + 1) & 0xff = 1. Lost or swapped blocks
// therefore show up in a comparison.
QByteArray Song(int size = 4096)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Runs the operation in a child under `limit` (see RunInLimitedChild), the user giving
// the answers: its "result" and each "box" it showed.
ChildReport RunOperationInChild(const std::function<QString()>& limit,
                                const std::function<bool()>& operation,
                                const QList<MsgResult>& answers = {})
{
    // The lambda runs in the child, so it needs a recorder of its own there: boxes recorded in the
    // child's memory would not reach the parent's recorder. They travel back as report values
    // instead.
    return test::RunInLimitedChild(limit, [&] {
        MessageRecorder child;
        ScopedMessageService childScope(child);
        // Answers are queued in the order the questions will come, before the operation starts,
        // since it asks while it runs.
        for (const MsgResult answer : answers)
            child.QueueAnswer(answer);
        ChildReport out;
        // The bool arrives in the parent as text, which is why the tests compare it with "0" or
        // "1".
        out.Add(QStringLiteral("result"), operation());
        AddBoxes(out, child);
        return out;
    });
}

// ---- delete to the trash -------------------------------------------------------------

class TrashTest : public ::testing::Test {
protected:
    // The order of these members matters. dataHome is built from home, and xdg from dataHome, so
    // each must be declared after what it uses. On the way out the message service is released
    // before its recorder, and the variable is restored before the folders go.
    TempFolder folder;
    TempFolder home;
    // A data folder that does not exist yet, as on a fresh account.
    QString dataHome = home.File(QStringLiteral("share"));
    // Points the home trash into the temporary folder, so that no test of this fixture touches the
    // real trash of the account.
    EnvGuard xdg{"XDG_DATA_HOME", QFile::encodeName(dataHome)};
    MessageRecorder recorder;
    ScopedMessageService scope{recorder};

    // The trash keeps the deleted file and its description in two sibling folders, paired by name:
    // files/x goes with info/x.trashinfo.
    QString TrashFiles() const { return dataHome + QStringLiteral("/Trash/files"); }
    QString TrashInfo() const { return dataHome + QStringLiteral("/Trash/info"); }
};

TEST_F(TrashTest, ConfirmedDeleteMovesTheFileToTheHomeTrash)
{
    const QString path = WriteBytes(folder.File(QStringLiteral("a song.mp3")), Song());
    // A relative path, looked up in the working folder. The state before the delete is remembered
    // because a "files" entry may already be there for other reasons; only a change counts.
    const bool hadFilesHere = QFileInfo::exists(QStringLiteral("files"));
    recorder.QueueAnswer(MsgResult::Yes);

    EXPECT_TRUE(ShellDeleteFile(path));

    // An ASSERT, as the lines below index the first box and must not run on an empty list.
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(recorder.boxes[0].text.contains(QStringLiteral("\"a song.mp3\"")))
        << recorder.boxes[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(ReadBytes(TrashFiles() + QStringLiteral("/a song.mp3")), Song());
    // The trap of a missing data folder: nothing may land beside the working folder.
    EXPECT_EQ(QFileInfo::exists(QStringLiteral("files")), hadFilesHere);

    const QString info =
        QString::fromUtf8(ReadBytes(TrashInfo() + QStringLiteral("/a song.mp3.trashinfo")));
    // Skipping empty parts keeps the newline at the end of the file from counting as a fourth
    // line.
    const QStringList lines = info.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << info.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("[Trash Info]"));
    // The recorded path is expected with symbolic links resolved, which matters where the
    // temporary folder is reached through one. Slashes stay as they are and other special
    // characters are encoded, so the name ends in "/a%20song.mp3".
    const QString canonical = QFileInfo(folder.Path()).canonicalFilePath();
    EXPECT_EQ(lines[1],
              QStringLiteral("Path=") + QString::fromLatin1(QUrl::toPercentEncoding(
                                            canonical + QStringLiteral("/a song.mp3"), "/")));
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                    .match(lines[2])
                    .hasMatch())
        << lines[2].toStdString();
}

TEST_F(TrashTest, ASecondFileOfTheSameNameKeepsTheFirst)
{
    const QString path = folder.File(QStringLiteral("song.mp3"));
    // The first round moves the file away, so the second one writes a new file at the same path
    // and meets a name already taken in the trash.
    for (const char* content : {"first", "second"}) {
        WriteBytes(path, content);
        recorder.QueueAnswer(MsgResult::Yes);
        ASSERT_TRUE(ShellDeleteFile(path)) << content;
    }
    EXPECT_EQ(ReadBytes(TrashFiles() + QStringLiteral("/song.mp3")), QByteArray("first"));
    // The number goes before the extension, so the trashed file still ends in ".mp3". Its
    // description takes the same numbered name, which keeps the pair together.
    EXPECT_EQ(ReadBytes(TrashFiles() + QStringLiteral("/song.2.mp3")), QByteArray("second"));
    EXPECT_EQ(EntryNames(TrashInfo()), QStringList({QStringLiteral("song.2.mp3.trashinfo"),
                                                    QStringLiteral("song.mp3.trashinfo")}));
}

TEST_F(TrashTest, DeclinedDeleteLeavesTheFile)
{
    const QString path = WriteBytes(folder.File(QStringLiteral("song.mp3")), Song());
    recorder.QueueAnswer(MsgResult::No);
    EXPECT_FALSE(ShellDeleteFile(path));
    EXPECT_EQ(ReadBytes(path), Song());
    EXPECT_EQ(recorder.boxes.size(), 1u);
    // The trash folders are made only after a Yes: a declined delete does not even create the data
    // folder.
    EXPECT_FALSE(QFileInfo::exists(dataHome));
}

TEST_F(TrashTest, MissingFileIsReportedWithoutAQuestion)
{
    // No answer is queued, because the single box expected here is the error and not the question.
    EXPECT_FALSE(ShellDeleteFile(folder.File(QStringLiteral("gone.mp3"))));
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(recorder.boxes[0].text.contains(QStringLiteral("\"gone.mp3\"")));
}

TEST_F(TrashTest, NoTrashLeavesTheFileAndSaysSo)
{
    // A data folder that can never be made: a file stands where one of its folders goes.
    const QString blocker = WriteBytes(home.File(QStringLiteral("blocker")), "x");
    // Overrides the fixture's value until the end of this test. The path runs through a regular
    // file, so no folder can be created below it, whatever rights the process has.
    EnvGuard blocked("XDG_DATA_HOME", QFile::encodeName(blocker + QStringLiteral("/share")));
    const QString path = WriteBytes(folder.File(QStringLiteral("song.mp3")), Song());
    recorder.QueueAnswer(MsgResult::Yes);

    EXPECT_FALSE(ShellDeleteFile(path));

    EXPECT_EQ(ReadBytes(path), Song());
    // The question comes first and the error second, so the failure shows only after the user has
    // agreed.
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[1].icon, MsgIcon::Critical);
    EXPECT_TRUE(recorder.boxes[1].text.contains(QStringLiteral("\"song.mp3\"")));
    EXPECT_TRUE(recorder.boxes[1].text.contains(QStringLiteral("has not been deleted")));
}

TEST_F(TrashTest, WithoutRightsInTheFolderTheFileStays)
{
    // Removing a name needs write permission on its folder, not on the file. Mode 0555 still lets
    // nobody reach the song, so what fails is the move itself and not the lookup.
    const QString path = WriteBytes(folder.File(QStringLiteral("song.mp3")), Song());
    test::OpenToEverybody(folder.Path());
    SetMode(folder.Path(), 0555);
    // nobody's own data folder, where its trash can be made.
    const QString shared = home.File(QStringLiteral("nobody"));
    ASSERT_TRUE(QDir().mkpath(shared));
    // nobody must be able to pass through home to reach the shared folder inside it. Without this
    // the trash could not be made, and the test would fail for a different reason than the one it
    // is about.
    SetMode(home.Path(), 0755);
    SetMode(shared, 0777);
    const QString nobodyData = shared + QStringLiteral("/share");

    const auto report =
        RunOperationInChild(test::DropToNobody,
                            [&] {
                                // Set inside the child, so the parent's variable keeps the value
                                // given by the fixture.
                                qputenv("XDG_DATA_HOME", QFile::encodeName(nobodyData));
                                return ShellDeleteFile(path);
                            },
                            {MsgResult::Yes});
    // Write permission comes back before the fixture removes the folder; an ordinary owner could
    // not delete the song from a 0555 folder.
    SetMode(folder.Path(), 0700);

    EXPECT_EQ(report.Value(QStringLiteral("result")), QStringLiteral("0"));
    // Each box arrives as one string that begins with its title and a "|".
    const QStringList boxes = report.Values(QStringLiteral("box"));
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("Error Deleting File|")))
        << boxes[1].toStdString();
    EXPECT_TRUE(boxes[1].contains(QStringLiteral("\"song.mp3\"")));
    EXPECT_EQ(ReadBytes(path), Song());
    // The claim on the name in the trash is taken back.
    EXPECT_EQ(EntryNames(nobodyData + QStringLiteral("/Trash/info")), QStringList());
}

// A disk of its own: a tmpfs mounted in a private mount namespace of a child process.
TEST_F(TrashTest, AFileOnAnotherDiskGoesToThatDisksTrashOrStays)
{
    TempFolder mountPoint;
    const QString top = mountPoint.Path();
    const QString music = top + QStringLiteral("/music");
    // The new mount namespace belongs to the child alone, so the tmpfs disappears with it and the
    // parent never sees the files. Whatever the parent checks about that disk must therefore be
    // read in here and put in the report.
    const auto report = RunInChild([&] {
        ChildReport out;
        // The order is essential. The process first gets its own namespace, then its mounts are
        // made private so that the new one does not spread back to the host, and only then is the
        // tmpfs mounted. The chain stops at the first failure, so errno below belongs to that
        // call.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("zeltest", QFile::encodeName(top).constData(), "tmpfs", 0, "mode=0755") != 0) {
            out.Add(QStringLiteral("skip"), QString::fromLocal8Bit(std::strerror(errno)));
            return out;
        }
        // Made after the mount, as a folder created earlier would be hidden beneath it. Mode 0777
        // lets nobody remove files from it, while the top stays 0755 and closed to a new trash
        // folder.
        QDir().mkpath(music);
        ::chmod(QFile::encodeName(music).constData(), 0777);
        MessageRecorder child;
        ScopedMessageService childScope(child);

        const QString first = WriteBytes(music + QStringLiteral("/root.mp3"), Song());
        child.QueueAnswer(MsgResult::Yes);
        out.Add(QStringLiteral("rootResult"), ShellDeleteFile(first));
        // The trash at the top of a disk carries the user id in its name. It is worked out while
        // the child still has its first user.
        const QString trash = top + QStringLiteral("/.Trash-") + QString::number(::getuid());
        out.Add(QStringLiteral("rootTrashed"),
                ReadBytes(trash + QStringLiteral("/files/root.mp3")) == Song());
        // Relative to the top of the disk, as the trash specification asks.
        out.Add(QStringLiteral("rootInfo"),
                QString::fromUtf8(ReadBytes(trash + QStringLiteral("/info/root.mp3.trashinfo")))
                    .split(QLatin1Char('\n'))
                    .value(1));

        // nobody cannot make a trash at the top of this disk, and its home trash is on
        // another disk.
        const QString second = WriteBytes(music + QStringLiteral("/nobody.mp3"), Song());
        ::chmod(QFile::encodeName(second).constData(), 0666);
        // The part that needs the first user's rights has to be finished before this point, since
        // the rest of the child runs as nobody. An empty string means that the change of user
        // worked.
        if (const QString why = test::DropToNobody(); !why.isEmpty()) {
            out.Add(QStringLiteral("error"), why);
            return out;
        }
        // Drops the question from the first delete, so the report holds just the two boxes of the
        // second.
        child.boxes.clear();
        child.QueueAnswer(MsgResult::Yes);
        out.Add(QStringLiteral("nobodyResult"), ShellDeleteFile(second));
        out.Add(QStringLiteral("nobodyStays"), ReadBytes(second) == Song());
        AddBoxes(out, child);
        return out;
    });
    // Where private mounts are not permitted the test is skipped, not failed. The child can only
    // report this; the skip has to happen in the parent.
    if (report.Contains(QStringLiteral("skip")))
        GTEST_SKIP() << "no private mount for a second disk: "
                     << report.Value(QStringLiteral("skip")).toStdString();

    EXPECT_EQ(report.Value(QStringLiteral("rootResult")), QStringLiteral("1"));
    EXPECT_EQ(report.Value(QStringLiteral("rootTrashed")), QStringLiteral("1"));
    EXPECT_EQ(report.Value(QStringLiteral("rootInfo")), QStringLiteral("Path=music/root.mp3"));
    EXPECT_EQ(report.Value(QStringLiteral("nobodyResult")), QStringLiteral("0"));
    EXPECT_EQ(report.Value(QStringLiteral("nobodyStays")), QStringLiteral("1"));
    const QStringList boxes = report.Values(QStringLiteral("box"));
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[1].contains(QStringLiteral("no Trash on its disk")))
        << boxes[1].toStdString();
    // The file is not carried across disks into the home trash as a fallback either.
    EXPECT_FALSE(QFileInfo::exists(dataHome + QStringLiteral("/Trash/files/nobody.mp3")));
}

// ---- copy ----------------------------------------------------------------------------

class CopyTest : public ::testing::Test {
protected:
    // The recorder is declared before the scope that refers to it, so it is still alive when the
    // scope is destroyed.
    TempFolder folder;
    MessageRecorder recorder;
    ScopedMessageService scope{recorder};
};

// A move to another disk is this copy: it keeps the mode whatever the umask, and the
// extended attributes, as mv does.
TEST_F(CopyTest, CopiesTheExactBytesAndKeepsTheDateModeAndAttributes)
{
    // Comes to 3145745 bytes, so a copy that handles only whole chunks would lose the last 17.
    const QByteArray bytes = Song(3 * (1 << 20) + 17); // several chunks and a ragged end
    const QString source = WriteBytes(folder.File(QStringLiteral("song.mp3")), bytes);
    SetMode(source, 0664);
    // With this umask a file merely created with mode 0664 ends up as 0644. The check for 0664
    // below passes only if the mode is set explicitly after creation. The old umask is kept and
    // put back at the end.
    const mode_t umask = ::umask(022);
    // The length 6 covers "ripped" without a terminating zero, so the value read back has none
    // either.
    ASSERT_EQ(::setxattr(QFile::encodeName(source).constData(), "user.origin", "ripped", 6, 0), 0)
        << std::strerror(errno);
    // The first entry is the access time and the second the modification time. They are set after
    // the content is written, because writing would move the modification time to now.
    const struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0), 0);
    ASSERT_TRUE(QDir().mkdir(folder.File(QStringLiteral("to"))));
    const QString target = folder.File(QStringLiteral("to/song.mp3"));

    EXPECT_TRUE(ShellCopyFile(source, target));

    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_EQ(ReadBytes(target), bytes);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    // The mask drops the file type bits, which stat returns in the same field.
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    char value[16];
    EXPECT_EQ(::getxattr(QFile::encodeName(target).constData(), "user.origin", value, sizeof value),
              6);
    EXPECT_EQ(QByteArray(value, 6), "ripped");
    // The target must be the only entry, so no temporary file may remain beside it.
    EXPECT_EQ(EntryNames(folder.File(QStringLiteral("to"))),
              QStringList{QStringLiteral("song.mp3")});
    ::umask(umask);
}

TEST_F(CopyTest, ALongCopyShowsItsProgressAndCanBeCancelled)
{
    // A large sparse file: cheap to make, and far too long to copy in half a second.
    const QString source = folder.File(QStringLiteral("long.wav"));
    {
        // The inner block closes the file before the copy begins. The cast matters: 2 << 30 is
        // 2147483648, one more than a 32-bit int can hold.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(2) << 30));
    }
    const QString target = folder.File(QStringLiteral("copy.wav"));
    // Makes the recorder answer the progress window with a cancel, the only way this copy is meant
    // to end.
    recorder.cancelProgress = true;
    // Started right before the call. The check below accepts 450 ms, a little less than the half
    // second, to leave room for timer differences.
    QElapsedTimer clock;
    clock.start();

    EXPECT_FALSE(ShellCopyFile(source, target));

    // The window opens only after half a second, and the cancel at its first update ends
    // the copy.
    EXPECT_GE(clock.elapsed(), 450);
    ASSERT_EQ(recorder.progressRequests.size(), 1u);
    EXPECT_EQ(recorder.progressRequests[0].title, QStringLiteral("Copying..."));
    EXPECT_EQ(recorder.progressRequests[0].text, QStringLiteral("Copying \"long.wav\"..."));
    EXPECT_TRUE(recorder.boxes.empty()); // the user's own cancel needs no box
    // The partly written copy is gone after the cancel, and the source is still there.
    EXPECT_EQ(EntryNames(folder.Path()), QStringList{QStringLiteral("long.wav")});
}

TEST_F(CopyTest, AShortCopyShowsNoProgress)
{
    const QString source = folder.File(QStringLiteral("short.mp3"));
    test::WriteBytes(source, QByteArray(4096, 'x'));
    EXPECT_TRUE(ShellCopyFile(source, folder.File(QStringLiteral("copy.mp3"))));
    EXPECT_TRUE(recorder.progressRequests.empty());
}

TEST_F(CopyTest, AnExistingTargetIsReplacedOnlyOnYes)
{
    struct Case {
        MsgResult answer;
        bool copied;
    };
    // Both files are written again in each round, so the Yes case does not depend on what the No
    // case left.
    for (const Case& c : {Case{MsgResult::No, false}, Case{MsgResult::Yes, true}}) {
        const QString source = WriteBytes(folder.File(QStringLiteral("new.mp3")), Song());
        const QString target = WriteBytes(folder.File(QStringLiteral("old.mp3")), "old song");
        recorder.boxes.clear();
        recorder.QueueAnswer(c.answer);

        EXPECT_EQ(ShellCopyFile(source, target), c.copied);

        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].buttons, MsgButtons::YesNo);
        EXPECT_TRUE(recorder.boxes[0].text.contains(QStringLiteral("\"old.mp3\"")));
        EXPECT_EQ(ReadBytes(target), c.copied ? Song() : QByteArray("old song"));
        EXPECT_EQ(ReadBytes(source), Song());
        EXPECT_EQ(EntryNames(folder.Path()),
                  QStringList({QStringLiteral("new.mp3"), QStringLiteral("old.mp3")}));
    }
}

TEST_F(CopyTest, AFileIsNeverCopiedOntoItself)
{
    const QString source = WriteBytes(folder.File(QStringLiteral("song.mp3")), Song());
    // The second spelling names the same file through "/./", so comparing the two path strings
    // would not be enough to notice it.
    for (const QString& target : {source, folder.Path() + QStringLiteral("/./song.mp3")}) {
        recorder.boxes.clear();
        // The Yes is there in case a replace question is asked after all. The checks below expect
        // a single critical box instead, so the refusal must come without a question.
        recorder.QueueAnswer(MsgResult::Yes);
        EXPECT_FALSE(ShellCopyFile(source, target)) << target.toStdString();
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].icon, MsgIcon::Critical);
        EXPECT_EQ(ReadBytes(source), Song());
    }
}

TEST_F(CopyTest, SourcesThatCannotBeCopiedAreReported)
{
    const QString fifo = folder.File(QStringLiteral("pipe.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    struct Case {
        QString source;
        QString target;
        const char* shown;
    };
    // The last case needs a source that exists, so the song is created while the table is built;
    // there the missing target folder is what fails.
    const Case cases[] = {
        {folder.File(QStringLiteral("gone.mp3")), folder.File(QStringLiteral("copy.mp3")),
         "\"gone.mp3\""},
        // A pipe is never opened: reading it would wait for a writer for ever.
        {fifo, folder.File(QStringLiteral("copy.mp3")), "\"pipe.mp3\""},
        {WriteBytes(folder.File(QStringLiteral("song.mp3")), Song()),
         folder.File(QStringLiteral("no folder/copy.mp3")), "\"song.mp3\""},
    };
    for (const Case& c : cases) {
        recorder.boxes.clear();
        EXPECT_FALSE(ShellCopyFile(c.source, c.target)) << c.shown;
        ASSERT_EQ(recorder.boxes.size(), 1u) << c.shown;
        EXPECT_EQ(recorder.boxes[0].title, QStringLiteral("Error Copying File"));
        EXPECT_TRUE(recorder.boxes[0].text.contains(QLatin1String(c.shown)))
            << recorder.boxes[0].text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.target)) << c.shown;
    }
}

TEST_F(CopyTest, ACopyThatFailsPartWayLeavesNothingBehind)
{
    struct Case {
        const char* name;
        bool targetExists;
    };
    for (const Case& c : {Case{"new target", false}, Case{"replaced target", true}}) {
        // A fresh folder for each case, so the file left by one cannot count as an existing target
        // in the other.
        TempFolder work;
        const QString source = WriteBytes(work.File(QStringLiteral("song.mp3")), Song(1 << 20));
        ASSERT_TRUE(QDir().mkdir(work.File(QStringLiteral("to"))));
        const QString target = work.File(QStringLiteral("to/song.mp3"));
        if (c.targetExists)
            WriteBytes(target, "old song");

        // Room for a quarter of the song: the copy stops with "file too large".
        const auto report =
            RunOperationInChild([] { return test::LimitFileSize(256 * 1024); },
                                [&] { return ShellCopyFile(source, target); }, {MsgResult::Yes});

        EXPECT_EQ(report.Value(QStringLiteral("result")), QStringLiteral("0")) << c.name;
        // The queued Yes is used only when a target exists. That case shows the question before
        // the error and the other shows the error alone, so the last box is the one to look at.
        const QStringList boxes = report.Values(QStringLiteral("box"));
        ASSERT_FALSE(boxes.isEmpty()) << c.name;
        EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("Error Copying File|")))
            << boxes.last().toStdString();
        EXPECT_TRUE(boxes.last().contains(QStringLiteral("\"song.mp3\"")));
        EXPECT_EQ(EntryNames(work.File(QStringLiteral("to"))),
                  c.targetExists ? QStringList{QStringLiteral("song.mp3")} : QStringList())
            << c.name;
        if (c.targetExists) {
            // The old target survives a failure after the user agreed to replace it, so it must
            // not be truncated or removed before the new content is complete.
            EXPECT_EQ(ReadBytes(target), QByteArray("old song"));
        }
        EXPECT_EQ(ReadBytes(source), Song(1 << 20));
    }
}

TEST_F(CopyTest, WithoutRightsInTheTargetFolderNothingIsCopied)
{
    const QString source = WriteBytes(folder.File(QStringLiteral("song.mp3")), Song());
    const QString locked = folder.File(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    test::OpenToEverybody(folder.Path());
    // The source is readable by nobody, which leaves the 0555 target folder as the one obstacle: a
    // new file cannot be created in it.
    SetMode(source, 0644);
    SetMode(locked, 0555);

    const auto report = RunOperationInChild(test::DropToNobody, [&] {
        return ShellCopyFile(source, locked + QStringLiteral("/song.mp3"));
    });

    EXPECT_EQ(report.Value(QStringLiteral("result")), QStringLiteral("0"));
    const QStringList boxes = report.Values(QStringLiteral("box"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("\"song.mp3\""))) << boxes[0].toStdString();
    EXPECT_EQ(EntryNames(locked), QStringList());
}

// ---- rename --------------------------------------------------------------------------

class RenameTest : public ::testing::Test {
protected:
    TempFolder folder;
    MessageRecorder recorder;
    ScopedMessageService scope{recorder};
};

TEST_F(RenameTest, RenamesIncludingAChangeOfLetterCaseAlone)
{
    struct Case {
        const char* from;
        const char* to;
    };
    // The last two cases differ from their targets in letter case alone. A check for an existing
    // target that ignored case would find the source itself and refuse.
    const Case cases[] = {
        {"01 song.mp3", "Artist - Song.mp3"},
        {"artist - song.mp3", "Artist - Song.mp3"},
        {"SONG.MP3", "song.mp3"},
    };
    for (const Case& c : cases) {
        // Two cases share the target "Artist - Song.mp3", so each needs its own folder or the
        // second would meet the first one's result.
        TempFolder work;
        const QString from = WriteBytes(work.File(QString::fromUtf8(c.from)), Song());
        const QString to = work.File(QString::fromUtf8(c.to));
        EXPECT_TRUE(ShellRenameFile(from, to)) << c.from;
        EXPECT_EQ(EntryNames(work.Path()), QStringList{QString::fromUtf8(c.to)}) << c.from;
        EXPECT_EQ(ReadBytes(to), Song());
    }
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(RenameTest, AnExistingNameIsNeverReplaced)
{
    const QString from = WriteBytes(folder.File(QStringLiteral("a.mp3")), "first");
    const QString to = WriteBytes(folder.File(QStringLiteral("b.mp3")), "second");
    // Unlike a copy, a rename offers no replace question: no answer is queued, and the one box is
    // the error naming both files.
    EXPECT_FALSE(ShellRenameFile(from, to));
    EXPECT_EQ(ReadBytes(from), QByteArray("first"));
    EXPECT_EQ(ReadBytes(to), QByteArray("second"));
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].title, QStringLiteral("Error Renaming File"));
    EXPECT_TRUE(recorder.boxes[0].text.contains(QStringLiteral("\"a.mp3\"")));
    EXPECT_TRUE(recorder.boxes[0].text.contains(QStringLiteral("\"b.mp3\"")));
}

TEST_F(RenameTest, AMissingFileIsReported)
{
    EXPECT_FALSE(ShellRenameFile(folder.File(QStringLiteral("gone.mp3")),
                                 folder.File(QStringLiteral("new.mp3"))));
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_TRUE(recorder.boxes[0].text.contains(QStringLiteral("\"gone.mp3\"")));
    EXPECT_EQ(EntryNames(folder.Path()), QStringList());
}

TEST_F(RenameTest, WithoutRightsInTheFolderBothNamesStay)
{
    const QString from = WriteBytes(folder.File(QStringLiteral("a.mp3")), Song());
    test::OpenToEverybody(folder.Path());
    // A rename changes the folder's entries, so it needs write permission on the folder; the
    // file's own mode does not help.
    SetMode(folder.Path(), 0555);
    const QString to = folder.File(QStringLiteral("b.mp3"));

    const auto report =
        RunOperationInChild(test::DropToNobody, [&] { return ShellRenameFile(from, to); });
    SetMode(folder.Path(), 0700);

    EXPECT_EQ(report.Value(QStringLiteral("result")), QStringLiteral("0"));
    const QStringList boxes = report.Values(QStringLiteral("box"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("\"a.mp3\""))) << boxes[0].toStdString();
    EXPECT_EQ(EntryNames(folder.Path()), QStringList{QStringLiteral("a.mp3")});
}

// ---- folders -------------------------------------------------------------------------

TEST(FolderPickerTest, AsksTheServiceAndPassesTheAnswerOn)
{
    MessageRecorder recorder;
    ScopedMessageService scope(recorder);
    QWidget owner;
    // One answer for two calls: the second call finds the queue empty, which the recorder treats
    // as a cancelled dialog, and the empty string is passed on.
    recorder.QueueFolder(QStringLiteral("/music/new"));
    EXPECT_EQ(BrowseForFolder(&owner, QStringLiteral("Select Mp3 Path"), QStringLiteral("/music")),
              QStringLiteral("/music/new"));
    EXPECT_EQ(BrowseForFolder(&owner, QStringLiteral("Select Folder"), QStringLiteral("/")),
              QString()); // cancelled
    ASSERT_EQ(recorder.folderRequests.size(), 2u);
    EXPECT_EQ(recorder.folderRequests[0].owner, &owner);
    EXPECT_EQ(recorder.folderRequests[0].title, QStringLiteral("Select Mp3 Path"));
    EXPECT_EQ(recorder.folderRequests[0].start, QStringLiteral("/music"));
}

TEST(SpecialFolderTest, TheDesktopWhereItExists)
{
    TempFolder home;
    // Moves the home folder to an empty temporary one, so the result does not depend on the
    // desktop of the account that runs the tests.
    EnvGuard homeVar("HOME", QFile::encodeName(home.Path()));
    EXPECT_EQ(DesktopFolderPath(nullptr), QString()); // no desktop folder yet
    // Created between two calls in the same process, so the path has to be looked up anew on each
    // call; a remembered empty result would fail the next check.
    ASSERT_TRUE(QDir().mkdir(home.File(QStringLiteral("Desktop"))));
    EXPECT_EQ(DesktopFolderPath(nullptr), home.File(QStringLiteral("Desktop")));
    EXPECT_EQ(SpecialFolderPath(nullptr, DesktopFolder), home.File(QStringLiteral("Desktop")));
    // A number other than DesktopFolder gives an empty path here, even though the desktop folder
    // exists by now.
    EXPECT_EQ(SpecialFolderPath(nullptr, 5), QString());
}

} // namespace
} // namespace zel
