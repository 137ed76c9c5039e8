// The player program as a whole, run as a user starts it.

#include <QDir>

#include "support/childprocess.h"
#include "support/fixtures.h"
#include "support/localsocket.h"
#include "support/sessionbus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {
namespace {

const QString Service = QStringLiteral("org.mpris.MediaPlayer2.zelmp3");
const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString PlayerIface = QStringLiteral("org.mpris.MediaPlayer2.Player");

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(runtime.Path());
        QFile::setPermissions(runtime.Path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        test::MakeMp3(songs.File(QStringLiteral("tone.mp3")), 0.5);
        // The programs this test starts (players, playerctl) meet on the test's own bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
    }
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("program-test")); }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZELMP3_HOME"), home.Path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.Path());
        test::UseAudioSink(env, soundOutput);
        return env;
    }

    void StartPlayer(QProcess& process, const QStringList& arguments = {},
                     const QString& folder = QString())
    {
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(folder.isEmpty() ? songs.Path() : folder);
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
        return WaitFor([&] { return LockHeld() == held; }, timeoutMs);
    }

    // A running player has taken its name on the bus.
    bool WaitForPlayer()
    {
        return WaitFor([&] { return Client().interface()->isServiceRegistered(Service); });
    }

    QDBusConnection Client()
    {
        return QDBusConnection::connectToBus(bus.Address(), QStringLiteral("program-test"));
    }
    QDBusMessage Call(const QString& interface, const QString& method,
                      const QVariantList& arguments = {})
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(Service, ObjectPath, interface, method);
        message.setArguments(arguments);
        return Client().call(message, QDBus::Block, 5000);
    }
    QVariant Property(const QString& name)
    {
        const QDBusMessage reply = Call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {PlayerIface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    QString Status() { return Property(QStringLiteral("PlaybackStatus")).toString(); }
    // The song the player has open, as a file URL.
    QString PlayingUrl()
    {
        const QVariant metadata = Property(QStringLiteral("Metadata"));
        if (!metadata.canConvert<QDBusArgument>())
            return {};
        return qdbus_cast<QVariantMap>(metadata.value<QDBusArgument>())
            .value(QStringLiteral("xesam:url"))
            .toString();
    }
    static QString Url(const QString& path)
    {
        return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    }

    static void Stop(QProcess& process)
    {
        process.kill();
        process.waitForFinished();
    }

    // The sound output of the players started from now on.
    QString soundOutput = test::RealTimeOutput();
    test::SessionBus bus;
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

TEST_F(ProgramTest, SecondStartHandsItsSongToTheRunningPlayer)
{
    ASSERT_TRUE(test::MakeMp3(songs.File(QStringLiteral("long song.mp3")), 20));
    QProcess first;
    StartPlayer(first, {}, home.Path());
    ASSERT_TRUE(WaitForPlayer());

    // Named relative to the second start's own folder, which the first does not share.
    // The song starts early in a start, but never before the lock is held: the second
    // start makes no sound of its own.
    const QString secondSound = songs.File(QStringLiteral("second.wav"));
    soundOutput = test::CaptureOutput(secondSound);
    QProcess second;
    StartPlayer(second, {QStringLiteral("long song.mp3")});
    soundOutput = test::RealTimeOutput();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    EXPECT_FALSE(QFileInfo::exists(secondSound)) << "the second start played the song";
    const QString url = Url(songs.File(QStringLiteral("long song.mp3")));
    EXPECT_TRUE(WaitFor([&] { return PlayingUrl() == url && Status() == "Playing"; }))
        << PlayingUrl().toStdString();

    // Without a song the running player only comes to the front.
    QProcess third;
    StartPlayer(third);
    ASSERT_TRUE(third.waitForFinished(10000));
    EXPECT_EQ(third.exitCode(), 0);
    QTest::qWait(200);
    EXPECT_EQ(PlayingUrl(), url);
    EXPECT_EQ(Status(), QStringLiteral("Playing"));
    EXPECT_EQ(first.state(), QProcess::Running);
    Stop(first);
}

TEST_F(ProgramTest, CrashedRunLeavesNoStuckLock)
{
    QProcess crashed;
    StartPlayer(crashed);
    ASSERT_TRUE(WaitForLock(true));
    ASSERT_TRUE(WaitForPlayer());
    Stop(crashed); // SIGKILL: nothing of the program runs on the way out
    ASSERT_TRUE(WaitForLock(false));
    EXPECT_TRUE(QFile::exists(runtime.File(QStringLiteral("zelmp3.socket")))); // left behind

    QProcess next;
    StartPlayer(next, {songs.File(QStringLiteral("tone.mp3"))});
    EXPECT_TRUE(WaitForLock(true));
    QTest::qWait(300);
    EXPECT_EQ(next.state(), QProcess::Running);

    // The new player listens where the dead one did.
    ASSERT_TRUE(test::MakeMp3(songs.File(QStringLiteral("later.mp3")), 20));
    QProcess later;
    StartPlayer(later, {songs.File(QStringLiteral("later.mp3"))});
    ASSERT_TRUE(later.waitForFinished(10000));
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_TRUE(WaitFor([&] { return PlayingUrl() == Url(songs.File("later.mp3")); }));
    Stop(next);
}

TEST_F(ProgramTest, AnotherUserIsRefusedAtTheSocket)
{
    QProcess first;
    StartPlayer(first);
    ASSERT_TRUE(WaitForPlayer());
    const QString socket = runtime.File(QStringLiteral("zelmp3.socket"));
    test::OpenToEverybody(runtime.Path());

    EXPECT_EQ(test::RunAsNobody([&] {
                  const int fd = test::ConnectLocal(socket);
                  if (fd >= 0) {
                      ::close(fd);
                      return QStringLiteral("nobody connected");
                  }
                  return errno == EACCES ? QString()
                                         : QStringLiteral("connect: ") + std::strerror(errno);
              }),
              QString());

    // With the socket's permissions opened up, the player itself turns the stranger away.
    ASSERT_EQ(::chmod(QFile::encodeName(socket).constData(), 0777), 0);
    const QString stranger = QStringLiteral("/tmp/stranger.mp3");
    EXPECT_EQ(test::RunAsNobody([&] {
                  const int fd = test::ConnectLocal(socket);
                  if (fd < 0)
                      return QStringLiteral("nobody could not connect: ") + std::strerror(errno);
                  test::SendAll(fd, test::HandOffRequest(QFile::encodeName(stranger)));
                  const QByteArray answer = test::ReadUntilClosed(fd, 3000);
                  ::close(fd);
                  return answer.isEmpty()
                             ? QString()
                             : QStringLiteral("answered: ") + QString::fromLatin1(answer);
              }),
              QString());
    QTest::qWait(200);
    EXPECT_NE(PlayingUrl(), Url(stranger));
    EXPECT_EQ(first.state(), QProcess::Running);
    Stop(first);
}

// playerctl, as a desktop's media keys and sound menu reach the player.
TEST_F(ProgramTest, PlayerctlWorksThePlayerAsItsButtonsDo)
{
    const auto tagged = [](const char* title, const char* artist) {
        return QStringList{QStringLiteral("--id3v1-only"), QStringLiteral("--tt"),
                           QString::fromUtf8(title), QStringLiteral("--ta"),
                           QString::fromUtf8(artist)};
    };
    ASSERT_TRUE(test::MakeMp3(songs.File(QStringLiteral("a.mp3")), 20, tagged("First", "Ann")));
    ASSERT_TRUE(test::MakeMp3(songs.File(QStringLiteral("b.mp3")), 20, tagged("Second", "Bo")));
    ASSERT_TRUE(test::MakeMp3(songs.File(QStringLiteral("tone.mp3")), 20)); // no tag
    QProcess player;
    StartPlayer(player);
    ASSERT_TRUE(WaitForPlayer());

    const auto playerctl = [](const QStringList& arguments) {
        QByteArray output;
        const int status = test::RunProgram(
            QStringLiteral("playerctl"),
            QStringList{QStringLiteral("-p"), QStringLiteral("zelmp3")} + arguments, &output,
            10000);
        EXPECT_EQ(status, 0) << arguments.join(' ').toStdString() << ": " << output.toStdString();
        return QString::fromUtf8(output).trimmed();
    };
    const auto shows = [&](const char* what, const QStringList& query) {
        QString last;
        const bool seen = WaitFor([&] { return (last = playerctl(query)) == what; });
        EXPECT_TRUE(seen) << query.join(' ').toStdString() << " shows " << last.toStdString()
                          << ", not " << what;
    };
    const QStringList status{QStringLiteral("status")};
    const QStringList title{QStringLiteral("metadata"), QStringLiteral("title")};
    const QStringList artist{QStringLiteral("metadata"), QStringLiteral("artist")};

    shows("Stopped", status);
    struct Step {
        const char* command;
        const char* status;
        const char* title; // the song's tag title, else its name
        const char* artist;
    };
    // Next and previous keep a stopped or paused player so, as media controls expect.
    const Step steps[] = {
        {"next", "Stopped", "First", "Ann"},       // nothing chosen: the first song
        {"play", "Playing", "First", "Ann"},       // the one next made ready
        {"play-pause", "Paused", "First", "Ann"},  // the pause button
        {"next", "Paused", "Second", "Bo"},        // still paused
        {"play-pause", "Playing", "Second", "Bo"}, // and on from there
        {"next", "Playing", "tone", ""},
        {"next", "Playing", "First", "Ann"}, // past the last, the first
        {"previous", "Playing", "tone", ""}, // before the first, the last
        {"stop", "Stopped", "tone", ""},
        {"previous", "Stopped", "Second", "Bo"},
        {"play", "Playing", "Second", "Bo"},
    };
    for (const Step& step : steps) {
        playerctl({QString::fromLatin1(step.command)});
        shows(step.status, status);
        shows(step.title, title);
        if (*step.artist)
            shows(step.artist, artist);
    }

    playerctl({QStringLiteral("volume"), QStringLiteral("0.5")});
    shows("0.500000", {QStringLiteral("volume")});

    // Quit is the "X" label's exit: the settings are written on the way out.
    Call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit"));
    ASSERT_TRUE(player.waitForFinished(10000));
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0);
    const QString settings =
        QString::fromUtf8(test::ReadBytes(home.File(QStringLiteral("Setting Files/Settings.Zel"))));
    EXPECT_TRUE(settings.contains(QStringLiteral("MP3PATH=") + songs.Path()))
        << settings.toStdString();
    EXPECT_TRUE(settings.contains(QStringLiteral("VOLUME=-1145"))) << settings.toStdString();
}

// The end of a desktop session (SIGTERM), Ctrl+C (SIGINT) and a closed terminal (SIGHUP):
// the player leaves as "X" does and saves the play-list, the folder and the volume.
TEST_F(ProgramTest, EndSignalsSaveWhatTheCloseLabelSaves)
{
    const QString settings = home.File(QStringLiteral("Setting Files"));
    QDir().mkpath(settings);
    test::TempFolder other;
    ASSERT_TRUE(test::MakeMp3(other.File(QStringLiteral("elsewhere.mp3")), 5));
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // Lines ended as a hand edit may end them: the save writes CR LF, so a saved
        // play-list shows.
        test::WriteBytes(settings + QStringLiteral("/PlayList.zel"), "One\nTwo\n");
        test::WriteBytes(settings + QStringLiteral("/PlayTimes.zel"), "1:00\n2:00\n");
        test::WriteBytes(settings + QStringLiteral("/Settings.Zel"),
                         "[VorbyMp3]\nMP3PATH=" + QFile::encodeName(songs.Path()) +
                             "\nVOLUME=-100\n");
        QProcess player;
        // The song's folder becomes the list's, and the volume changes from outside.
        StartPlayer(player, {other.File(QStringLiteral("elsewhere.mp3"))});
        ASSERT_TRUE(WaitForPlayer());
        const QDBusMessage set =
            Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                 {PlayerIface, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(0.5))});
        ASSERT_EQ(set.type(), QDBusMessage::ReplyMessage) << set.errorMessage().toStdString();

        ASSERT_EQ(::kill(static_cast<pid_t>(player.processId()), signal), 0);
        ASSERT_TRUE(player.waitForFinished(10000)) << signal;
        EXPECT_EQ(player.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(player.exitCode(), 0) << signal;
        EXPECT_EQ(test::ReadBytes(settings + QStringLiteral("/Settings.Zel")),
                  "[VorbyMp3]\nMP3PATH=" + QFile::encodeName(other.Path()) + "\nVOLUME=-1145\n")
            << signal;
        EXPECT_EQ(test::ReadBytes(settings + QStringLiteral("/PlayList.zel")), "One\r\nTwo\r\n")
            << signal;
        EXPECT_EQ(test::ReadBytes(settings + QStringLiteral("/PlayTimes.zel")), "1:00\r\n2:00\r\n")
            << signal;
        EXPECT_EQ(QDir(settings).entryList(QDir::Files | QDir::Hidden).size(), 3) << signal;
        ASSERT_TRUE(WaitForLock(false));
    }
}

// A first start from the desktop's menu runs in the home folder, which holds no songs: the
// list shows the desktop's Music folder, wherever the user's folder names put it.
TEST_F(ProgramTest, AFirstStartInTheHomeFolderShowsTheMusicFolder)
{
    const struct {
        const char* userDirs; // the user's folder names, or none
        const char* music;
    } cases[] = {
        {nullptr, "Music"},
        {"XDG_MUSIC_DIR=\"$HOME/Musik\"\n", "Musik"},
    };
    for (const auto& c : cases) {
        test::TempFolder userHome;
        const QString music = userHome.File(QString::fromLatin1(c.music));
        QDir().mkpath(music);
        ASSERT_TRUE(test::MakeMp3(music + QStringLiteral("/song.mp3"), 0.5));
        test::WriteBytes(userHome.File(QStringLiteral("notes.txt")), "not a song");
        if (c.userDirs) {
            QDir().mkpath(userHome.File(QStringLiteral(".config")));
            test::WriteBytes(userHome.File(QStringLiteral(".config/user-dirs.dirs")), c.userDirs);
        }
        const test::TempFolder data; // nothing stored yet
        QProcessEnvironment env = Environment();
        env.insert(QStringLiteral("HOME"), userHome.Path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), userHome.File(QStringLiteral(".config")));
        env.insert(QStringLiteral("ZELMP3_HOME"), data.Path());
        QProcess player;
        player.setProcessEnvironment(env);
        player.setWorkingDirectory(userHome.Path());
        player.start(QStringLiteral(ZELMP3_BINARY));
        ASSERT_TRUE(WaitForPlayer()) << c.music;
        ASSERT_EQ(::kill(static_cast<pid_t>(player.processId()), SIGTERM), 0);
        ASSERT_TRUE(player.waitForFinished(10000));
        const QString settings = QString::fromUtf8(
            test::ReadBytes(data.File(QStringLiteral("Setting Files/Settings.Zel"))));
        EXPECT_TRUE(settings.contains(QStringLiteral("MP3PATH=") + music + QLatin1Char('\n')))
            << settings.toStdString();
        ASSERT_TRUE(WaitForLock(false));
    }
}

// A song whose name is not UTF-8 keeps its bytes also behind options, whose command line
// is read again once Qt has taken its own (-style) out of it.
TEST_F(ProgramTest, ASongNamedInOtherBytesIsHandedOverBehindOptions)
{
    ASSERT_TRUE(test::MakeMp3(songs.File(QStringLiteral("long song.mp3")), 20));
    const QByteArray folder = QFile::encodeName(songs.Path());
    const QByteArray song = folder + "/caf\xe9 song.mp3";
    ASSERT_EQ(::rename((folder + "/long song.mp3").constData(), song.constData()), 0);
    QProcess first;
    StartPlayer(first, {}, home.Path());
    ASSERT_TRUE(WaitForPlayer());

    // The second start runs in this test's environment, pointed at the first one's home.
    const QByteArray oldHome = qgetenv("ZELMP3_HOME");
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("ZELMP3_HOME", QFile::encodeName(home.Path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.Path()));
    QByteArray output;
    const int status =
        test::RunProgramWithBytes(ZELMP3_BINARY, {"-style", "fusion", song}, &output);
    qputenv("ZELMP3_HOME", oldHome);
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    EXPECT_EQ(status, 0) << output.toStdString();
    const QString url =
        QStringLiteral("file://") + QString::fromLatin1(song.toPercentEncoding("/"));
    EXPECT_TRUE(WaitFor([&] { return PlayingUrl() == url; })) << PlayingUrl().toStdString();
    Stop(first);
}

TEST_F(ProgramTest, HelpAndVersionNeedNoWindow)
{
    // No display at all: a window system would be the first thing to fail.
    QProcessEnvironment env = Environment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    const struct {
        QStringList arguments;
        int status;
        const char* begins;
    } cases[] = {
        {{"--help"}, 0, "Usage: zelmp3 [OPTION] [SONG]"},
        {{"-h"}, 0, "Usage: zelmp3"},
        {{"song.mp3", "--help"}, 0, "Usage: zelmp3"},
        {{"--version"}, 0, "ZEL Mp3 " ZELMP3_VERSION_TEXT " Build ["},
    };
    for (const auto& c : cases) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZELMP3_BINARY), c.arguments);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), c.status) << c.arguments.join(' ').toStdString();
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_TRUE(output.startsWith(QString::fromUtf8(c.begins))) << output.toStdString();
    }

    // An option it does not know is said so, and nothing starts.
    QProcess unknown;
    unknown.setProcessEnvironment(Environment());
    unknown.start(QStringLiteral(ZELMP3_BINARY), {QStringLiteral("--shuffle")});
    ASSERT_TRUE(unknown.waitForFinished(10000));
    EXPECT_EQ(unknown.exitCode(), 2);
    EXPECT_TRUE(unknown.readAllStandardError().contains("unknown option --shuffle"));
    EXPECT_FALSE(LockHeld());
}

} // namespace
} // namespace zel
