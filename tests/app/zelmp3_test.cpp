// The player program as a whole, run as a user starts it.

#include <QDir>

#include "support/fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zel {
namespace {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(runtime.Path());
        QFile::setPermissions(runtime.Path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        test::MakeMp3(songs.File(QStringLiteral("tone.mp3")), 0.5);
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZELMP3_HOME"), home.Path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.Path());
        env.insert(QStringLiteral("ZELMP3_MPV_OPTIONS"), QStringLiteral("ao=null"));
        return env;
    }

    void StartPlayer(QProcess& process, const QStringList& arguments = {})
    {
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(songs.Path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(ZELMP3_BINARY), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // Whether some process holds the player's lock.
    bool LockHeld() const
    {
        const QByteArray path = QFile::encodeName(runtime.File(QStringLiteral("zelmp3.lock")));
        const int fd = ::open(path.constData(), O_RDWR);
        if (fd < 0)
            return false;
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return held;
    }

    bool WaitForLock(bool held, int timeoutMs = 20000) const
    {
        QElapsedTimer clock;
        clock.start();
        while (LockHeld() != held) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    static void Stop(QProcess& process)
    {
        process.kill();
        process.waitForFinished();
    }

    test::TempFolder home;
    test::TempFolder runtime;
    test::TempFolder songs;
};

TEST_F(ProgramTest, SecondStartEndsAtOnceWithoutShowingAnything)
{
    QProcess first;
    StartPlayer(first);
    ASSERT_TRUE(WaitForLock(true));

    QProcess second;
    StartPlayer(second);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    Stop(first);
}

TEST_F(ProgramTest, CrashedRunLeavesNoStuckLock)
{
    QProcess crashed;
    StartPlayer(crashed);
    ASSERT_TRUE(WaitForLock(true));
    Stop(crashed); // SIGKILL: nothing of the program runs on the way out
    ASSERT_TRUE(WaitForLock(false));

    QProcess next;
    StartPlayer(next, {songs.File(QStringLiteral("tone.mp3"))});
    EXPECT_TRUE(WaitForLock(true));
    QTest::qWait(300);
    EXPECT_EQ(next.state(), QProcess::Running);
    Stop(next);
}

} // namespace
} // namespace zel
