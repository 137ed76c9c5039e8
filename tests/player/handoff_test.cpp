// The socket over which a second start hands its song to the running player.

#include "player/handoff.h"

#include "player/instancelock.h"

#include "support/childprocess.h"
#include "support/fixtures.h"
#include "support/localsocket.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zel {
namespace {

// How long the server may take to answer or to close.
constexpr int AnswerMs = 3000;

// A failed write is not reported here; it shows up at the reading end, whose own poll, read or
// comparison then fails.
void WriteByte(int fd, char byte)
{
    // The result lands in a named variable because the C library may warn when the return value of
    // write is ignored.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
}

// Sends the bytes and lets the server (in this process) answer: what came back before
// the server closed, or "timeout" when it kept the connection open.
QByteArray Exchange(const QString& path, const QByteArray& bytes)
{
    const int fd = test::ConnectLocal(path);
    // The texts returned for a failed start can never equal an expected answer, so the caller's
    // comparison fails and prints the cause.
    if (fd < 0)
        return "no connection";
    if (!test::SendAll(fd, bytes)) {
        ::close(fd);
        return "short write";
    }
    QByteArray answer;
    bool closed = false;
    test::WaitFor(
        [&] {
            // Poll gets a zero timeout so that this check returns at once. A silent server then
            // uses up WaitFor's limit instead of blocking inside the check.
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 0) > 0) {
                char buffer[16];
                const ssize_t got = ::read(fd, buffer, sizeof buffer);
                // Zero is the end of the stream and a negative result is an error such as a reset.
                // Both count as closed, and bytes read before that stay in the answer.
                if (got <= 0)
                    closed = true;
                else
                    answer.append(buffer, got);
            }
            return closed;
        },
        AnswerMs);
    ::close(fd);
    // An empty result therefore means closed without a word. Bytes that arrived on a connection
    // still open at the limit are given up for "timeout".
    return closed ? answer : QByteArray("timeout");
}

// A socket that listens and never takes a connection, as a player hung in a long task.
int DeafListener(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = test::LocalAddress(path);
    // Once listen has succeeded, the kernel completes connections into the queue by itself, so a
    // client connects normally and then waits for an answer that never comes.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor and also has to remove the socket file, which closing does
    // not delete.
    return fd;
}

// Each test gets a fresh fixture, so no socket or signal carries over. The order of the members
// matters: the spy needs a constructed server, and destruction runs backwards, so the server goes
// before the folder that holds its socket.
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
    // The mask keeps the group and other bits: 0700 gives 0 and passes, while 0755 would leave 055
    // and fail.
    EXPECT_EQ(info.st_mode & 077, 0u);

    // The folder is opened up first so that the refusal has to come from the socket's own mode and
    // not from the path leading to it.
    test::OpenToEverybody(folder.Path());
    const QString problems = test::RunAsNobody([&] {
        const int fd = test::ConnectLocal(SocketPath());
        if (fd >= 0) {
            ::close(fd);
            return QStringLiteral("nobody connected");
        }
        // Only EACCES counts as success. An error such as ENOENT would mean that the permission
        // check was never reached.
        return errno == EACCES ? QString() : QStringLiteral("connect: ") + std::strerror(errno);
    });
    EXPECT_EQ(problems, QString());
}

TEST_F(HandOffTest, SongsReachTheServerWhole)
{
    ASSERT_TRUE(server.Listen(SocketPath()));
    // The samples cover a space, characters outside ASCII and a line break, so a transfer that
    // splits at lines or narrows the text would be caught.
    const QString songs[] = {
        QStringLiteral("/music/a song.mp3"), QString::fromUtf8("/music/Ünïcödé – ♪/two\nlines.mp3"),
        QString(), // no song: the player comes to the front
    };
    for (const QString& song : songs) {
        // Clearing the spy makes the count of one below belong to this song alone. That count is
        // asserted, as reading the first entry of an empty list would be invalid.
        received.clear();
        EXPECT_EQ(HandOff(SocketPath(), song, 3000), HandOffResult::Delivered);
        ASSERT_TRUE(test::WaitFor([&] { return received.size() == 1; }, AnswerMs));
        // Qt treats null and empty strings as equal, so the last sample passes with either.
        EXPECT_EQ(received.at(0).at(0).toString(), song);
    }
}

TEST_F(HandOffTest, RequestsThatAreNoneOfOursAreDropped)
{
    ASSERT_TRUE(server.Listen(SocketPath()));
    // Four bytes of all ones read as 4294967295 in either byte order when taken as an unsigned
    // 32-bit number.
    QByteArray huge(4, '\xff');
    // The length 14 is spelled out for the zero byte case because a plain literal would end at
    // that byte and send only the valid path "/music/a".
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"a length beyond any path", huge},
        {"a relative path", test::HandOffRequest("music/a.mp3")},
        {"a zero byte inside", test::HandOffRequest(QByteArray("/music/a\0b.mp3", 14))},
    };
    for (const auto& c : cases) {
        // The expected empty answer means that the server closed the connection without replying;
        // keeping it open would give "timeout" instead.
        EXPECT_EQ(Exchange(SocketPath(), c.bytes), QByteArray()) << c.what;
    }
    // Half a request is never taken.
    EXPECT_EQ(Exchange(SocketPath(), test::HandOffRequest("/music/a.mp3").left(8)),
              QByteArray("timeout"));
    // The wait keeps events running, so a signal that is merely late would still be counted by the
    // next check, which covers all the requests above.
    QTest::qWait(100);
    EXPECT_EQ(received.size(), 0);
    // The same request sent whole is answered with "1", which shows that the silence before was
    // due to the missing bytes and that the server still works.
    EXPECT_EQ(Exchange(SocketPath(), test::HandOffRequest("/music/a.mp3")), QByteArray("1"));
}

TEST_F(HandOffTest, ASocketLeftByACrashIsReplaced)
{
    {
        // Bound and never removed, as a killed player leaves it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = test::LocalAddress(SocketPath());
        // Bind creates the file and closing the descriptor leaves it there, so a connection finds
        // a file with nobody behind it.
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    // A dead socket file and a missing one have to give the same result, although connecting fails
    // with a different error for each.
    EXPECT_EQ(HandOff(SocketPath(), QStringLiteral("/a.mp3"), 500), HandOffResult::NoPlayer);
    EXPECT_EQ(HandOff(folder.File(QStringLiteral("missing")), QString(), 500),
              HandOffResult::NoPlayer);

    // A plain bind to an existing path fails with EADDRINUSE, so Listen has to deal with the
    // leftover file first.
    ASSERT_TRUE(server.Listen(SocketPath()));
    EXPECT_EQ(HandOff(SocketPath(), QStringLiteral("/a.mp3"), 3000), HandOffResult::Delivered);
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
        const bool sent =
            ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
        ::close(fd);
        return sent ? QString() : QStringLiteral("the request was not written");
    });
    // This must hold before the count of signals means anything: a stranger who never connected or
    // wrote would also leave it at zero.
    ASSERT_EQ(problems, QString());
    QTest::qWait(200);
    EXPECT_EQ(received.size(), 0);
    EXPECT_EQ(HandOff(SocketPath(), QStringLiteral("/mine.mp3"), 3000), HandOffResult::Delivered);
}

TEST_F(HandOffTest, ASocketOfAnotherUserGetsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a listener as another user";
    test::OpenToEverybody(folder.Path());
    // Binding creates a file in the folder, so the other user needs write permission there as
    // well.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.Path()).constData(), 0777), 0);
    const sockaddr_un address = test::LocalAddress(SocketPath());
    // The first pipe tells the parent that the stranger is listening, and the second brings back
    // what the stranger was told.
    int ready[2];
    int report[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A stranger's socket in the player's place: it answers as a player would and
        // reports how many bytes it was told.
        char got = 'x';
        // The initial 'x' survives if the change of user or the setup of the socket fails, so a
        // broken setup cannot pass for the 'n' expected at the end.
        if (test::DropToNobody().isEmpty()) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ::fchmod(fd, 0777);
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(fd, 1) == 0) {
                // The byte goes out only after listen, so the parent cannot try to connect too
                // early.
                WriteByte(ready[1], 'r');
                const int client = ::accept(fd, nullptr, nullptr);
                WriteByte(client, '1');
                char buffer[64];
                pollfd wait{client, POLLIN, 0};
                // A client that hangs up also ends the poll, but read then returns 0, so only
                // actual bytes count as told.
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
    // The parent has closed its writing end, so a child that dies early ends this poll too. The
    // read then returns 0 and the test stops instead of waiting on.
    ASSERT_GT(::poll(&wait, 1, 5000), 0);
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);

    EXPECT_EQ(HandOff(SocketPath(), QStringLiteral("/private/song.mp3"), 3000),
              HandOffResult::Refused);

    char got = 0;
    EXPECT_EQ(::read(report[0], &got, 1), 1);
    EXPECT_EQ(got, 'n'); // not even the song's name went out
    ::close(ready[0]);
    ::close(report[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// A flood of idle connections (a thousand, as the usual descriptor limit of 1,024 allows)
// at a player whose limit leaves it room for a handful: accepting runs out of descriptors
// again and again, and the player still listens, holds no more than its share, and takes
// a real start's song.
TEST_F(HandOffTest, AFloodAtTheDescriptorLimitLeavesItListening)
{
    int ready[2];
    int stop[2];
    int report[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const QString path = SocketPath();
    // The descriptor limit applies to a whole process, so the flooded server lives in a child and
    // the test keeps its own room for the flood.
    const pid_t child = test::StartChild([&] {
        const auto say = [&](const QByteArray& text) {
            [[maybe_unused]] const ssize_t written =
                ::write(report[1], text.constData(), static_cast<size_t>(text.size()));
        };
        // The directory count includes the entries "." and "..", which are taken off.
        const int open = static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).count()) - 2;
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        // The limit caps descriptor numbers: with 12 counted it becomes 18, and the highest number
        // a new descriptor can get is 17. The server is created afterwards, so its own socket
        // comes out of this room too.
        limit.rlim_cur = static_cast<rlim_t>(open + 6);
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return say("setrlimit failed");
        HandOffServer flooded;
        QStringList songs;
        QObject::connect(&flooded, &HandOffServer::Received,
                         [&](const QString& song) { songs << song; });
        if (!flooded.Listen(path))
            return say("no listening");
        WriteByte(ready[1], 'r');
        int most = 0;
        QEventLoop loop;
        QTimer sample;
        // The peak is sampled about every millisecond while the loop runs, so it is the highest
        // count seen at a tick.
        QObject::connect(&sample, &QTimer::timeout,
                         [&] { most = qMax(most, flooded.ConnectionCount()); });
        sample.start(1);
        // The parent's stop byte makes this pipe readable and ends the loop. The 30 second timer
        // below is the way out if that byte never comes.
        QSocketNotifier stopped(stop[0], QSocketNotifier::Read);
        QObject::connect(&stopped, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        say("listening=" + QByteArray::number(flooded.IsListening()) +
            " most=" + QByteArray::number(most) + " songs=" + songs.join('|').toUtf8());
    });
    ASSERT_GT(child, 0);
    ::close(ready[1]);
    ::close(report[1]);
    char signal = 0;
    pollfd wait{ready[0], POLLIN, 0};
    ASSERT_GT(::poll(&wait, 1, 10000), 0);
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);

    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // With a soft limit of 1024 this gives 960 connections, which keeps 64 descriptors back for
    // the rest of the test.
    const int floodSize = static_cast<int>(qMin<rlim_t>(1000, limit.rlim_cur - 64));
    std::vector<int> flood;
    const sockaddr_un address = test::LocalAddress(path);
    for (int i = 0; i < floodSize; ++i) {
        // Without the non-blocking flag, connect would wait while the listener's queue is full and
        // stall the flood.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            continue; // the queue is full for the moment
        }
        flood.push_back(fd);
    }
    // Attempts that met a full queue are not repeated, so the flood may be smaller than planned;
    // this makes sure it was still a real one.
    EXPECT_GT(flood.size(), 100u);
    QElapsedTimer clock;
    clock.start();
    // The flood's descriptors stay open through both calls, so these starts compete with
    // connections that are still held.
    EXPECT_EQ(HandOff(path, QStringLiteral("/music/real.mp3"), 5000), HandOffResult::Delivered);
    EXPECT_LT(clock.elapsed(), 3000);
    // A second start after the flood finds it listening too.
    EXPECT_EQ(HandOff(path, QString(), 5000), HandOffResult::Delivered);

    WriteByte(stop[1], 's');
    QByteArray answer;
    char buffer[256];
    // The read returns 0 once the child has exited, because the parent closed its own copy of the
    // writing end earlier. With that copy open, this loop would never finish.
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, got);
    test::WaitForChild(child);
    for (const int fd : flood)
        ::close(fd);
    for (const int fd : {ready[0], stop[0], stop[1], report[0]})
        ::close(fd);
    EXPECT_TRUE(answer.startsWith("listening=1 most=")) << answer.toStdString();
    // From "listening=1 most=5 songs=" this cuts everything up to "most=", splits at the space and
    // reads 5. Text without that mark could read as 0 and pass, which is why the start is checked
    // first.
    const int most = answer.mid(answer.indexOf("most=") + 5).split(' ').first().toInt();
    EXPECT_LE(most, HandOffServer::MaxConnections) << answer.toStdString();
    // The two songs are joined by a bar and the second is empty, hence the bar at the end. A lost,
    // repeated or extra song would change this text.
    EXPECT_TRUE(answer.endsWith("songs=/music/real.mp3|")) << answer.toStdString();
}

// A start finds the lock and the socket in one of these states, and becomes the player or
// hands its song over.
TEST_F(HandOffTest, AStartBecomesThePlayerOrHandsItsSongOver)
{
    enum class Listener { None, Player, Deaf };
    const struct {
        const char* what;
        bool lockHeld;
        Listener listener;
        StartRole role;
        bool waitsItsTime;
    } cases[] = {
        {"the first start", false, Listener::None, StartRole::Player, false},
        {"a player runs", true, Listener::Player, StartRole::HandedOver, false},
        {"the lock's holder no longer listens", true, Listener::None, StartRole::Player, true},
        {"a player that took over runs, the lock is free", false, Listener::Player,
         StartRole::HandedOver, false},
        {"the player does not answer", true, Listener::Deaf, StartRole::NoAnswer, true},
    };
    // A round that must wait has to take at least 600 ms and one that must not has to stay under
    // 300 ms, which leaves a clear gap between the two.
    constexpr int TimeoutMs = 600;
    for (const auto& c : cases) {
        // The holder belongs to the loop body, so a lock taken for one round is gone before the
        // next begins.
        std::optional<InstanceLock> holder;
        if (c.lockHeld) {
            holder.emplace();
            ASSERT_TRUE(holder->Acquire()) << c.what;
        }
        int deaf = -1;
        if (c.listener == Listener::Player) {
            ASSERT_TRUE(server.Listen(SocketPath())) << c.what;
        }
        if (c.listener == Listener::Deaf) {
            ASSERT_GE(deaf = DeafListener(SocketPath()), 0) << c.what;
        }
        received.clear();

        InstanceLock lock;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(ClaimPlayer(lock, SocketPath(), QStringLiteral("/music/a.mp3"), TimeoutMs),
                  c.role)
            << c.what;
        if (c.waitsItsTime)
            EXPECT_GE(clock.elapsed(), TimeoutMs) << c.what;
        else
            EXPECT_LT(clock.elapsed(), TimeoutMs / 2) << c.what;
        if (c.role == StartRole::HandedOver) {
            // The signal is awaited before the server is closed below, so a song still on its way
            // is not cut off.
            EXPECT_TRUE(test::WaitFor([&] { return received.size() == 1; }, AnswerMs)) << c.what;
        }
        server.Close();
        if (deaf >= 0) {
            ::close(deaf);
            // Closing the deaf socket leaves its file in the folder, where a following round would
            // find it.
            QFile::remove(SocketPath());
        }
    }
}

} // namespace
} // namespace zel
