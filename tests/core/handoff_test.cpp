// The socket over which a second start hands its song to the running player.

#include "core/handoff.h"

#include "support/childprocess.h"
#include "support/fixtures.h"
#include "support/localsocket.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zel {
namespace {

// How long the server may take to answer or to close.
constexpr int AnswerMs = 3000;

// Takes the result of write only so that it is not ignored; a byte that fails to go out shows at
// the reading end.
void WriteByte(int fd, char byte)
{
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
}

// Sends the bytes and lets the server (in this process) answer: what came back before
// the server closed, or "timeout" when it kept the connection open.
QByteArray Exchange(const QString& path, const QByteArray& bytes)
{
    const int fd = test::ConnectLocal(path);
    if (fd < 0)
        return "no connection";
    if (!test::SendAll(fd, bytes)) {
        ::close(fd);
        return "short write";
    }
    // The server runs in this same process, so a blocking read would keep it from ever answering.
    // The socket is polled without waiting, again and again, until the server closes or the time
    // is up.
    QByteArray answer;
    bool closed = false;
    test::WaitFor(
        [&] {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 0) > 0) {
                char buffer[16];
                const ssize_t got = ::read(fd, buffer, sizeof buffer);
                // End of stream and a read error both count as closed.
                if (got <= 0)
                    closed = true;
                else
                    answer.append(buffer, got);
            }
            return closed;
        },
        AnswerMs);
    ::close(fd);
    // Bytes that came back on a connection left open are dropped, so "timeout" cannot be mistaken
    // for an answer.
    return closed ? answer : QByteArray("timeout");
}

// The order of the members matters: the spy watches the server and so is made after it and
// destroyed before it, and the folder outlives both.
class HandOffTest : public ::testing::Test {
protected:
    QString SocketPath() const { return folder.File(QStringLiteral("zelmp3.socket")); }

    test::TempFolder folder;
    HandOffServer server;
    QSignalSpy received{&server, &HandOffServer::Received};
};

TEST_F(HandOffTest, OnlyTheOwnerReachesTheSocket)
{
    ASSERT_TRUE(server.Listen(SocketPath()));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(SocketPath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // No permission bit may be set for the group or for others.
    EXPECT_EQ(info.st_mode & 077, 0u);

    // With the folder opened up, the refusal has to come from the socket's own permissions.
    test::OpenToEverybody(folder.Path());
    const QString problems = test::RunAsNobody([&] {
        const int fd = test::ConnectLocal(SocketPath());
        if (fd >= 0) {
            ::close(fd);
            return QStringLiteral("nobody connected");
        }
        // Only a refusal for lack of permission passes; any other error, such as a missing socket,
        // is reported as a problem.
        return errno == EACCES ? QString() : QStringLiteral("connect: ") + std::strerror(errno);
    });
    EXPECT_EQ(problems, QString());
}

TEST_F(HandOffTest, SongsReachTheServerWhole)
{
    ASSERT_TRUE(server.Listen(SocketPath()));
    // The line break and the letters outside ASCII show that the path is not split or changed on
    // its way.
    const QString songs[] = {
        QStringLiteral("/music/a song.mp3"), QString::fromUtf8("/music/Ünïcödé – ♪/two\nlines.mp3"),
        QString(), // no song: the player comes to the front
    };
    for (const QString& song : songs) {
        received.clear();
        EXPECT_EQ(HandOff(SocketPath(), song, 3000), HandOffResult::Delivered);
        ASSERT_TRUE(test::WaitFor([&] { return received.size() == 1; }, AnswerMs));
        EXPECT_EQ(received.at(0).at(0).toString(), song);
    }
}

TEST_F(HandOffTest, RequestsThatAreNoneOfOursAreDropped)
{
    ASSERT_TRUE(server.Listen(SocketPath()));
    QByteArray huge(4, '\xff');
    // The length 14 is given for the last path because a QByteArray made from the literal alone
    // would stop at the zero byte.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"a length beyond any path", huge},
        {"a relative path", test::HandOffRequest("music/a.mp3")},
        {"a zero byte inside", test::HandOffRequest(QByteArray("/music/a\0b.mp3", 14))},
    };
    for (const auto& c : cases) {
        // An empty answer means the server closed without a word; a request it takes is answered
        // with "1".
        EXPECT_EQ(Exchange(SocketPath(), c.bytes), QByteArray()) << c.what;
    }
    // Half a request is never taken.
    EXPECT_EQ(Exchange(SocketPath(), test::HandOffRequest("/music/a.mp3").left(8)),
              QByteArray("timeout"));
    QTest::qWait(100);
    EXPECT_EQ(received.size(), 0);
    // The dropped requests and the unfinished one must not keep the server from taking a good one.
    EXPECT_EQ(Exchange(SocketPath(), test::HandOffRequest("/music/a.mp3")), QByteArray("1"));
}

TEST_F(HandOffTest, ASocketLeftByACrashIsReplaced)
{
    {
        // Bound and never removed, as a killed player leaves it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = test::LocalAddress(SocketPath());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    // Closing the descriptor leaves the name on disk with nobody listening. That must give the
    // same result as a name that does not exist.
    EXPECT_EQ(HandOff(SocketPath(), QStringLiteral("/a.mp3"), 500), HandOffResult::NoPlayer);
    EXPECT_EQ(HandOff(folder.File(QStringLiteral("missing")), QString(), 500),
              HandOffResult::NoPlayer);

    ASSERT_TRUE(server.Listen(SocketPath()));
    EXPECT_EQ(HandOff(SocketPath(), QStringLiteral("/a.mp3"), 3000), HandOffResult::Delivered);
    // A proper close removes the socket file, unlike the crash above.
    server.Close();
    EXPECT_FALSE(QFile::exists(SocketPath()));
}

TEST_F(HandOffTest, AnotherUsersConnectionIsRefused)
{
    ASSERT_TRUE(server.Listen(SocketPath()));
    // Permissions opened up, as a file system that ignores them would: the user check alone
    // must keep the stranger out.
    test::OpenToEverybody(folder.Path());
    ASSERT_EQ(::chmod(QFile::encodeName(SocketPath()).constData(), 0777), 0);

    const QString problems = test::RunAsNobody([&] {
        const int fd = test::ConnectLocal(SocketPath());
        if (fd < 0)
            return QStringLiteral("nobody could not connect: ") + std::strerror(errno);
        const QByteArray bytes = test::HandOffRequest("/tmp/stranger.mp3");
        // The write can succeed although the request is refused: the system completes the
        // connection and buffers the bytes before the server looks at who sent them.
        const bool sent =
            ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
        ::close(fd);
        return sent ? QString() : QStringLiteral("the request was not written");
    });
    ASSERT_EQ(problems, QString());
    // Gives the server time to take up the connection and, if the user check failed, to report the
    // song.
    QTest::qWait(200);
    EXPECT_EQ(received.size(), 0);
    // Turning the stranger away must leave the owner served.
    EXPECT_EQ(HandOff(SocketPath(), QStringLiteral("/mine.mp3"), 3000), HandOffResult::Delivered);
}

TEST_F(HandOffTest, ASocketOfAnotherUserGetsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a listener as another user";
    test::OpenToEverybody(folder.Path());
    // The other user must be able to create a socket in this folder.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.Path()).constData(), 0777), 0);
    const sockaddr_un address = test::LocalAddress(SocketPath());
    int ready[2];
    int report[2];
    // The first pipe says when the stranger is listening, the second what it was told.
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A stranger's socket in the player's place: it answers as a player would and
        // reports how many bytes it was told.
        char got = 'x';
        // The report stays 'x' when the stranger could not be set up, so a failed setup is not
        // taken for 'n'.
        if (test::DropToNobody().isEmpty()) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ::fchmod(fd, 0777);
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(fd, 1) == 0) {
                // Sent only after listen has succeeded, so the test does not connect too early.
                WriteByte(ready[1], 'r');
                const int client = ::accept(fd, nullptr, nullptr);
                // The answer goes out before anything is read, so a sender that went by the answer
                // alone would report a delivery.
                WriteByte(client, '1');
                char buffer[64];
                pollfd wait{client, POLLIN, 0};
                // A closed connection also wakes poll, but read then gives 0, so only bytes really
                // received count as told.
                const bool told = ::poll(&wait, 1, 1000) > 0 && ::read(client, buffer, 64) > 0;
                got = told ? 't' : 'n';
            }
        }
        WriteByte(report[1], got);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(report[1]);
    char signal = 0;
    pollfd wait{ready[0], POLLIN, 0};
    // The parent has closed its writing ends, so a child that dies early ends the pipe: the wait
    // returns and the read gives 0 instead of hanging.
    ASSERT_GT(::poll(&wait, 1, 5000), 0);
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);

    EXPECT_EQ(HandOff(SocketPath(), QStringLiteral("/private/song.mp3"), 3000),
              HandOffResult::Refused);

    char got = 0;
    // Blocks until the child reports, which it does at most about a second after accepting.
    EXPECT_EQ(::read(report[0], &got, 1), 1);
    EXPECT_EQ(got, 'n'); // not even the song's name went out
    ::close(ready[0]);
    ::close(report[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

} // namespace
} // namespace zel
