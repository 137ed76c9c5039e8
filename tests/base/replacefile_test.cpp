// Files replaced whole, alone or in groups that a killed process cannot split.

#include "base/replacefile.h"

#include "support/childprocess.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zel {
namespace {

using test::FileNames;
using test::ReadBytes;
using test::WriteBytes;

class ReplaceFileTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    QString names = folder.File(QStringLiteral("PlayList.zel"));
    QString times = folder.File(QStringLiteral("PlayTimes.zel"));

    std::vector<std::pair<QString, QByteArray>> NewPair() const
    {
        return {{names, "new one\r\nnew two\r\n"}, {times, "1:00\r\n2:00\r\n"}};
    }
};

int stopAtStep = 0;

// Where a killed process leaves a group: for a kill before each step in turn, after the
// next reader has put the folder in order, both files are the old ones or both the new
// ones, with no file left beside them; and from the step that commits on, the new ones.
TEST_F(ReplaceFileTest, AKillAtAnyStepOfAGroupLeavesAllOldOrAllNew)
{
    bool sawOld = false;
    bool sawNew = false;
    for (int step = 1;; ++step) {
        WriteBytes(names, "old one\r\n");
        WriteBytes(times, "9:00\r\n");
        stopAtStep = step;
        const pid_t child = test::StartChild([this] {
            SetReplaceStepProbe([](int at) {
                if (at == stopAtStep)
                    ::_exit(3); // as a kill: nothing of the process runs any more
            });
            ReplaceFiles(NewPair());
        });
        ASSERT_GT(child, 0);
        const int status = test::WaitForChild(child);
        ASSERT_TRUE(WIFEXITED(status));
        const bool killed = WEXITSTATUS(status) == 3;

        FinishReplacing(folder.Path());
        const bool allNew =
            ReadBytes(names) == NewPair()[0].second && ReadBytes(times) == NewPair()[1].second;
        const bool allOld =
            ReadBytes(names) == QByteArray("old one\r\n") && ReadBytes(times) == "9:00\r\n";
        EXPECT_TRUE(allNew || allOld)
            << "killed before step " << step << ": " << ReadBytes(names).toStdString() << " with "
            << ReadBytes(times).toStdString();
        EXPECT_FALSE(sawNew && allOld) << "step " << step << " undid a committed group";
        sawOld = sawOld || allOld;
        sawNew = sawNew || allNew;
        EXPECT_EQ(FileNames(folder.Path()),
                  (QStringList{QStringLiteral("PlayList.zel"), QStringLiteral("PlayTimes.zel")}))
            << "killed before step " << step;
        if (!killed)
            break; // the group ran to its end
        ASSERT_LT(step, 50) << "the group never ends";
    }
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
}

// New files a killed process left go; files of the user's that merely look alike stay.
TEST_F(ReplaceFileTest, FinishingRemovesOnlyLeftNewFiles)
{
    const QStringList kept{
        QStringLiteral(".PlayList.zel.Ab12.new"),     QStringLiteral(".PlayList.zel.Ab12C!.new"),
        QStringLiteral("PlayList.zel.Ab12Cd.new"),    QStringLiteral("PlayList.zel.bak"),
        QStringLiteral(".PlayList.zel.Ab12Cd.newer"), QStringLiteral("Settings.Zel"),
    };
    for (const QString& name : kept)
        WriteBytes(folder.File(name), "the user's");
    WriteBytes(folder.File(QStringLiteral(".Settings.Zel.Q9wErT.new")), "half");
    QDir(folder.Path()).mkdir(QStringLiteral(".Folder.x.aaaaaa.new"));

    FinishReplacing(folder.Path());
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(FileNames(folder.Path()), expected);
    EXPECT_TRUE(QFileInfo(folder.File(QStringLiteral(".Folder.x.aaaaaa.new"))).isDir());
    for (const QString& name : kept)
        EXPECT_EQ(ReadBytes(folder.File(name)), QByteArray("the user's"));
}

// What the target is decides how it is replaced, or whether it is at all.
TEST_F(ReplaceFileTest, TheTargetsKindIsRespected)
{
    // A link stays a link; the file it leads to gets the bytes, with its permissions.
    const QString real = folder.File(QStringLiteral("real.zel"));
    WriteBytes(real, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    const QString link = folder.File(QStringLiteral("Settings.Zel"));
    ASSERT_TRUE(QFile::link(QStringLiteral("real.zel"), link));
    EXPECT_TRUE(ReplaceFile(link, "new"));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    EXPECT_EQ(ReadBytes(real), QByteArray("new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A pipe is never written nor replaced, and a group holding one changes nothing.
    const QString pipe = folder.File(QStringLiteral("pipe.zel"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_FALSE(ReplaceFile(pipe, "x"));
    WriteBytes(names, "old");
    EXPECT_FALSE(ReplaceFiles({{names, "new"}, {pipe, "new"}}));
    EXPECT_EQ(ReadBytes(names), QByteArray("old"));
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(FileNames(folder.Path()),
              (QStringList{QStringLiteral("PlayList.zel"), QStringLiteral("Settings.Zel"),
                           QStringLiteral("pipe.zel"), QStringLiteral("real.zel")}));

    // Missing files are made; a missing folder is not.
    EXPECT_TRUE(ReplaceFiles(NewPair()));
    EXPECT_EQ(ReadBytes(times), NewPair()[1].second);
    EXPECT_FALSE(ReplaceFile(folder.File(QStringLiteral("none/a.zel")), "x"));
    EXPECT_FALSE(QFileInfo::exists(folder.File(QStringLiteral("none"))));
}

// The new file replaces the file that was read and no other: a name that leads elsewhere
// by the time the new file is made, or by the time it would take the name, is refused,
// and nothing is left behind.
TEST_F(ReplaceFileTest, ARewriteReplacesOnlyTheFileItRead)
{
    const QString song = WriteBytes(folder.File(QStringLiteral("song.mp3")), "old song");
    const QString victim = WriteBytes(folder.File(QStringLiteral("private")), "private bytes");
    const QString held = folder.File(QStringLiteral("held.mp3"));
    const auto swap = [&] {
        ASSERT_EQ(
            ::rename(QFile::encodeName(song).constData(), QFile::encodeName(held).constData()), 0);
        ASSERT_EQ(::symlink("private", QFile::encodeName(song).constData()), 0);
    };
    for (const bool beforeOpen : {true, false}) {
        WriteBytes(song, "old song");
        QFile source(song);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        FileRewrite rewrite(song, source.handle());
        if (beforeOpen) {
            swap();
            EXPECT_EQ(rewrite.Open(), FileRewrite::Swapped);
        } else {
            ASSERT_EQ(rewrite.Open(), 0);
            ASSERT_EQ(rewrite.Write("new song", 8), 0);
            swap();
            EXPECT_EQ(rewrite.Commit(), FileRewrite::Swapped);
        }
        EXPECT_EQ(ReadBytes(victim), "private bytes") << beforeOpen;
        EXPECT_EQ(ReadBytes(held), "old song") << beforeOpen;
        QFile::remove(song);
        QFile::remove(held);
    }
    EXPECT_EQ(FileNames(folder.Path()), QStringList{QStringLiteral("private")});
}

// A new file that a kill left behind is noted, and the next start removes it; a note of a
// process that still writes is left alone.
TEST_F(ReplaceFileTest, TheNextStartRemovesWhatAKilledRewriteLeft)
{
    const QString song = WriteBytes(folder.File(QStringLiteral("song.mp3")), "old song");
    const pid_t child = test::StartChild([&] {
        QFile source(song);
        if (!source.open(QIODevice::ReadOnly))
            ::_exit(1);
        FileRewrite rewrite(song, source.handle());
        if (rewrite.Open() != 0 || rewrite.Write("half", 4) != 0)
            ::_exit(1);
        ::kill(::getpid(), SIGKILL);
    });
    const int status = test::WaitForChild(child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(FileNames(folder.Path()).size(), 2)
        << FileNames(folder.Path()).join(' ').toStdString();

    // A write that runs meanwhile holds its note: it keeps its new file.
    QFile source(song);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    FileRewrite running(song, source.handle());
    ASSERT_EQ(running.Open(), 0);
    FinishPendingWrites();
    EXPECT_EQ(FileNames(folder.Path()).size(), 2);
    ASSERT_EQ(running.Write("new song", 8), 0);
    ASSERT_EQ(running.Commit(), 0);
    EXPECT_EQ(FileNames(folder.Path()), QStringList{QStringLiteral("song.mp3")});
    EXPECT_EQ(ReadBytes(song), "new song");
    EXPECT_EQ(UnfinishedWrites(), 0);
}

} // namespace
} // namespace zel
