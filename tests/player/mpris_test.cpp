// The player driven over MPRIS on a session bus of the test's own, as media keys and
// playerctl drive it: each method must do what the player's own button does. The player
// plays on an engine that plays nothing, except where the engine's own timing is the
// point.

#include "base/error.h"
#include "base/filenames.h"
#include "base/helpers.h"
#include "player/mpris.h"
#include "player/player.h"
#include "player/songuri.h"
#include "sound/mediaplayer.h"
#include "sound/soundengine.h"

#include "support/childprocess.h"
#include "support/fakemediaengine.h"
#include "support/fakesonglist.h"
#include "support/fixtures.h"
#include "support/mprisclient.h"
#include "support/sessionbus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include <sys/stat.h>

namespace zel {
namespace {

using test::WaitFor;

const QString Service = QString::fromLatin1(Mpris::ServiceName);
const QString Root = QString::fromLatin1(Mpris::RootInterface);
const QString PlayerIface = QString::fromLatin1(Mpris::PlayerInterface);

// Songs long enough to play through a test at real speed, two of them tagged the way
// lame tags: texts padded with zero bytes.
const test::SongFolder& Songs()
{
    static const test::SongFolder songs([](const test::TempFolder& folder) {
        const auto tagged = [](const char* title, const char* artist) {
            return QStringList{QStringLiteral("--id3v1-only"), QStringLiteral("--tt"),
                               QString::fromUtf8(title), QStringLiteral("--ta"),
                               QString::fromUtf8(artist)};
        };
        test::MakeMp3(folder.File(QStringLiteral("A tone.mp3")), 30, tagged("Alpha", "Ann"));
        test::MakeMp3(folder.File(QStringLiteral("B tone.mp3")), 30, {}, 660);
        test::MakeMp3(folder.File(QStringLiteral("C tone.mp3")), 30, tagged("Gamma", "Cy"), 990);
    });
    return songs;
}

// A song in a folder of its own.
const test::SongFolder& Elsewhere()
{
    static const test::SongFolder other([](const test::TempFolder& folder) {
        test::MakeMp3(folder.File(QStringLiteral("elsewhere.mp3")), 30, {}, 550);
    });
    return other;
}

// The player on the three songs, on MPRIS. What the player tells its window is kept as
// the window would show it: the title line and whether the time display runs.
class MprisTest : public ::testing::Test {
protected:
    // The player's engine: one that plays nothing, unless a case stands on the real one.
    virtual std::unique_ptr<MediaEngine> MakeEngine()
    {
        return std::make_unique<test::FakeMediaEngine>();
    }

    void SetUp() override
    {
        ASSERT_TRUE(test::UseMprisBus());
        previousFolder = QDir::currentPath();
        QDir::setCurrent(Songs().Path());
        engine = MakeEngine();
        player = std::make_unique<Player>(*engine);
        songs.Click = [this] { player->ListClick(); };
        player->SetSongList(&songs);
        const Player* told = player.get();
        QObject::connect(told, &Player::TimeDisplayStarted, [this] { timeShown = true; });
        QObject::connect(told, &Player::TitleShown,
                         [this](const QString& shown) { title = shown; });
        for (const auto nothing :
             {&Player::Stopped, &Player::NothingPlaying, &Player::StoppedAfterFailure}) {
            QObject::connect(told, nothing, [this] {
                timeShown = false;
                title.clear();
            });
        }
        QObject::connect(told, &Player::SongEnded, [this] { timeShown = false; });
        QObject::connect(told, &Player::Failed,
                         [this](const Error& error) { failures << error.Description(); });
        Start();

        client = std::make_unique<test::MprisClient>();
        ASSERT_TRUE(client->IsConnected());
    }
    void TearDown() override
    {
        client.reset();
        mpris.reset();
        player.reset();
        engine.reset();
        QDir::setCurrent(previousFolder);
    }

    // The player on the bus, as the program puts it there.
    void Start() { mpris = std::make_unique<Mpris>(*player, *engine); }

    QDBusMessage Call(const QString& interface, const QString& method,
                      const QVariantList& arguments = {})
    {
        return client->Call(interface, method, arguments);
    }
    QVariant Get(const QString& property, const QString& interface = QString())
    {
        return client->Get(property, interface);
    }
    void Set(const QString& property, const QVariant& value) { client->Set(property, value); }
    QString Status() { return client->Status(); }
    QVariantMap Metadata() { return client->Metadata(); }

    // Starts a song of the list the way the play button does.
    void PlayEntry(int index)
    {
        songs.Select(index);
        player->PlayCommand();
        ASSERT_TRUE(WaitFor([&] { return Status() == QStringLiteral("Playing"); }));
    }

    MediaEngine& Sound() { return *engine; }
    test::FakeMediaEngine& Fake() { return static_cast<test::FakeMediaEngine&>(*engine); }
    PlayerState& State() { return test::Form(*player); }

    test::FakeSongList songs{Songs().Path(), {"A tone.mp3", "B tone.mp3", "C tone.mp3"}};
    std::unique_ptr<MediaEngine> engine;
    std::unique_ptr<Player> player;
    std::unique_ptr<Mpris> mpris;
    std::unique_ptr<test::MprisClient> client;
    // What the window would show: the title line's text before its spaces, and whether
    // the time display follows a song; and the failures its boxes would tell.
    QString title;
    bool timeShown = false;
    QStringList failures;
    QString previousFolder;
};

// The player on the engine that plays: for what stands on its timing, songs played at
// real speed.
class MprisOnTheEngineTest : public MprisTest {
protected:
    std::unique_ptr<MediaEngine> MakeEngine() override
    {
        auto sound = std::make_unique<MediaPlayer>();
        SoundEngineError(); // the engine's start, before anyone presses play
        return sound;
    }

    test::ScopedAudioSink realSpeed{test::RealTimeOutput()};
};

TEST_F(MprisOnTheEngineTest, PlayAndPauseFollowThePauseLabel)
{
    PlayEntry(0);
    struct Step {
        const char* command; // a method of the Player interface, or "label" for a click on it
        const char* playState;
        const char* status;
    };
    const Step steps[] = {
        {"PlayPause", "Paused", "Paused"}, {"label", "Playing", "Playing"},
        {"PlayPause", "Paused", "Paused"}, {"PlayPause", "Playing", "Playing"},
        {"Pause", "Paused", "Paused"},     {"Pause", "Paused", "Paused"},
        {"Play", "Playing", "Playing"},    {"Play", "Playing", "Playing"},
        {"Stop", "Playing", "Stopped"},    {"PlayPause", "Playing", "Playing"},
    };
    for (const Step& step : steps) {
        const QString command = QString::fromLatin1(step.command);
        if (command == QStringLiteral("label"))
            player->PauseToggle();
        else
            Call(PlayerIface, command);
        EXPECT_TRUE(WaitFor([&] { return Status() == QLatin1String(step.status); }))
            << step.command << " gave " << Status().toStdString();
        EXPECT_EQ(State().PlayState, QLatin1String(step.playState)) << step.command;
    }
    // Halted in place: the position holds while paused.
    Call(PlayerIface, QStringLiteral("Pause"));
    ASSERT_TRUE(WaitFor([&] { return Status() == QStringLiteral("Paused"); }));
    const qlonglong held = Get(QStringLiteral("Position")).toLongLong();
    QTest::qWait(300);
    EXPECT_EQ(Get(QStringLiteral("Position")).toLongLong(), held);

    // Each change announced once; the steps that changed nothing announced nothing.
    QStringList announced;
    for (const QVariant& value : client->Values(QStringLiteral("PlaybackStatus")))
        announced << value.toString();
    EXPECT_EQ(announced, (QStringList{"Playing", "Paused", "Playing", "Paused", "Playing", "Paused",
                                      "Playing", "Stopped", "Playing", "Paused"}));
}

TEST_F(MprisTest, NextAndPreviousWrapAndTheMetadataFollows)
{
    PlayEntry(2);
    EXPECT_EQ(Metadata().value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Gamma"));
    struct Step {
        const char* method;
        int index;
        const char* title;
        const char* artist; // "" for none
        const char* file;
    };
    const Step steps[] = {
        {"Next", 0, "Alpha", "Ann", "A tone.mp3"}, // the last wraps to the first
        {"Next", 1, "B tone", "", "B tone.mp3"},   // no tag: the file name
        {"Previous", 0, "Alpha", "Ann", "A tone.mp3"},
        {"Previous", 2, "Gamma", "Cy", "C tone.mp3"}, // the first wraps to the last
    };
    QString lastTrack;
    for (const Step& step : steps) {
        client->changes.clear();
        Call(PlayerIface, QString::fromLatin1(step.method));
        const QString song = Songs().File(QString::fromUtf8(step.file));
        ASSERT_TRUE(WaitFor([&] { return Sound().FileName() == song; })) << step.method;
        EXPECT_EQ(songs.Selected(), step.index);
        ASSERT_TRUE(WaitFor([&] { return !client->Values(QStringLiteral("Metadata")).isEmpty(); }));

        for (const QVariantMap& metadata :
             {Metadata(), test::AsMap(client->Values(QStringLiteral("Metadata")).last())}) {
            EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(),
                      QString::fromUtf8(step.title))
                << step.method;
            const QStringList artists =
                metadata.value(QStringLiteral("xesam:artist")).toStringList();
            EXPECT_EQ(artists,
                      *step.artist ? QStringList{QString::fromUtf8(step.artist)} : QStringList{});
            EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString(),
                      QUrl::fromLocalFile(song).toString(QUrl::FullyEncoded));
            EXPECT_NEAR(metadata.value(QStringLiteral("mpris:length")).toLongLong() / 1e6,
                        Sound().Duration(), 0.001);
        }
        const QString track =
            Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
        EXPECT_FALSE(track.isEmpty());
        EXPECT_NE(track, lastTrack);
        lastTrack = track;
        EXPECT_EQ(Status(), QStringLiteral("Playing"));
    }
}

TEST_F(MprisTest, VolumeRoundTripsThroughTheVolumeBar)
{
    struct Case {
        double set;
        int bar;
        double read;
    };
    const Case cases[] = {
        {0.5, -1145, 0.5}, {1.0, 0, 1.0},      {0.0, -2290, 0.0},
        {1.7, 0, 1.0},     {-0.3, -2290, 0.0}, {0.25, -1718, 572.0 / 2290},
    };
    for (const Case& c : cases) {
        Set(QStringLiteral("Volume"), c.set);
        EXPECT_EQ(player->Volume(), c.bar) << c.set;
        EXPECT_EQ(Sound().Volume(), c.bar) << c.set; // the sound follows the bar
        EXPECT_DOUBLE_EQ(Get(QStringLiteral("Volume")).toDouble(), c.read) << c.set;
    }

    // The user's bar is announced; a value that does not move it is not. The announcements
    // of the values set come in first.
    ASSERT_TRUE(WaitFor([&] {
        const QVariantList announced = client->Values(QStringLiteral("Volume"));
        return !announced.isEmpty() && announced.last().toDouble() == cases[5].read;
    }));
    client->changes.clear();
    player->SetVolume(-229);
    ASSERT_TRUE(WaitFor([&] { return !client->Values(QStringLiteral("Volume")).isEmpty(); }));
    EXPECT_DOUBLE_EQ(client->Values(QStringLiteral("Volume")).last().toDouble(), 0.9);
    Set(QStringLiteral("Volume"), 0.9);
    QTest::qWait(100);
    EXPECT_EQ(client->Values(QStringLiteral("Volume")).size(), 1);
}

TEST_F(MprisTest, SeekMovesPlayingAndTellsWhereTo)
{
    PlayEntry(0);
    Call(PlayerIface, QStringLiteral("Pause"));
    ASSERT_TRUE(WaitFor([&] { return Status() == QStringLiteral("Paused"); }));
    const QDBusObjectPath track =
        Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
    const QVariant current = QVariant::fromValue(track);
    const QVariant stale = QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/zelmp3/Gone")));

    struct Step {
        const char* method;
        QVariantList arguments;
        double seconds;      // where playing stands afterwards
        qlonglong announced; // the Seeked position, -1 for none
    };
    const Step steps[] = {
        {"SetPosition", {current, qlonglong(10'000'000)}, 10.0, 10'000'000},
        {"Seek", {qlonglong(3'000'000)}, 13.0, 13'000'000},
        {"Seek", {qlonglong(-1'500'000)}, 11.5, 11'500'000},
        {"SetPosition", {stale, qlonglong(2'000'000)}, 11.5, -1},    // another song's
        {"SetPosition", {current, qlonglong(-1)}, 11.5, -1},         // before the start
        {"SetPosition", {current, qlonglong(99'000'000)}, 11.5, -1}, // beyond the end
        {"Seek", {qlonglong(-60'000'000)}, 0.0, 0},                  // not before the start
    };
    for (const Step& step : steps) {
        client->seeks.clear();
        Call(PlayerIface, QString::fromLatin1(step.method), step.arguments);
        if (step.announced >= 0) {
            ASSERT_TRUE(WaitFor([&] { return !client->seeks.isEmpty(); })) << step.method;
            EXPECT_EQ(client->seeks.last(), step.announced);
        } else {
            QTest::qWait(100);
            EXPECT_TRUE(client->seeks.isEmpty()) << step.method;
        }
        EXPECT_NEAR(Get(QStringLiteral("Position")).toLongLong() / 1e6, step.seconds, 0.05)
            << step.method;
    }

    // Past the end is the next song.
    Call(PlayerIface, QStringLiteral("Seek"), {qlonglong(120'000'000)});
    EXPECT_TRUE(
        WaitFor([&] { return Sound().FileName() == Songs().File(QStringLiteral("B tone.mp3")); }));
}

// Raise and Quit are the application's: the player's window, its exit.
TEST_F(MprisTest, RaiseAndQuitAreAskedOfTheApplication)
{
    QSignalSpy raised(mpris.get(), &Mpris::RaiseRequested);
    QSignalSpy quit(mpris.get(), &Mpris::QuitRequested);
    EXPECT_EQ(Call(Root, QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(WaitFor([&] { return raised.count() == 1; }));
    EXPECT_EQ(quit.count(), 0);
    EXPECT_EQ(Call(Root, QStringLiteral("Quit")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(WaitFor([&] { return quit.count() == 1; }));
    EXPECT_EQ(raised.count(), 1);
}

// What the desktop asks to open is checked before the call is answered: anything the
// player could not open gets an error, and nothing changes, neither a box nor the song
// playing.
TEST_F(MprisTest, OpenUriOpensOnlyWhatThePlayerCanPlay)
{
    test::TempFolder folder;
    const QString song = folder.File(QStringLiteral("a song #1.mp3"));
    QFile::copy(Elsewhere().File(QStringLiteral("elsewhere.mp3")), song);
    // Two songs whose names are not UTF-8 and show alike.
    const QString latin1 = folder.File(FileNameText("caf\xE9 #1.mp3"));
    const QString lookalike = folder.File(FileNameText("caf\xE8 #1.mp3"));
    for (const QString& odd : {latin1, lookalike})
        test::WriteBytes(odd, test::ReadBytes(song));
    const QString wav =
        test::WriteBytes(folder.File(QStringLiteral("tone.wav")), test::ToneWav(30, 440));
    const QString wma = folder.File(QStringLiteral("tone.wma"));
    ASSERT_TRUE(test::MakeWma(wma, 30));
    const QString words =
        test::WriteBytes(folder.File(QStringLiteral("words.mp3")), "no sound in here\n");
    // Begins as a tagged MP3 does, and holds nothing the engine can play.
    const QString fake =
        test::WriteBytes(folder.File(QStringLiteral("fake.mp3")),
                         QByteArray("ID3\x03\0\0\0\0\0\x10", 10) + QByteArray(4000, '\x55'));
    QDir(folder.Path()).mkdir(QStringLiteral("a folder"));
    const QString pipe = folder.File(QStringLiteral("pipe.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const auto url = [](const QString& path) {
        return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    };
    // What the player's list shows of the folder.
    QStringList entries;
    for (const QString& path : {song, latin1, lookalike, wav, wma, words, fake})
        entries << FileNameOf(path);
    songs.AddFolder(folder.Path(), entries);
    const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    const QString unsupported = QStringLiteral("org.freedesktop.DBus.Error.NotSupported");

    struct Row {
        const char* what;
        QString uri;
        QString error;      // "" when it opens
        QString plays = {}; // the song that plays then
    };
    const Row rows[] = {
        {"a missing file", url(folder.File(QStringLiteral("gone.mp3"))),
         QStringLiteral("org.freedesktop.DBus.Error.FileNotFound")},
        // playerctl sends the name as it is when there is no such file.
        {"a missing file's name", folder.File(QStringLiteral("gone.mp3")),
         QStringLiteral("org.freedesktop.DBus.Error.FileNotFound")},
        {"a folder", url(folder.File(QStringLiteral("a folder"))), invalid},
        {"a pipe, never waited on", url(pipe), invalid},
        {"a file that is no song", url(words), unsupported},
        // Read against the player's working folder, where a song of that name is.
        {"a relative name", QStringLiteral("file:B%20tone.mp3"), invalid},
        {"a name cut short at a NUL", url(song) + QStringLiteral("%00.txt"), invalid},
        {"a name left out after #", QStringLiteral("file://") + song, invalid},
        {"another machine's file", QStringLiteral("file://elsewhere") + song, invalid},
        {"the web", QStringLiteral("http://example.com/song.mp3"), unsupported},
        {"no URI", QStringLiteral("B tone.mp3"), invalid},
        {"nothing", QString(), invalid},
        {"a song, its name written out", url(song), QString(), song},
        {"a WAV", url(wav), QString(), wav},
        {"a WMA", url(wma), QString(), wma},
        {"a song's name", song, QString(), song},
        {"a name that is not UTF-8",
         QStringLiteral("file://") + FileNameBytes(latin1).toPercentEncoding("/"), QString(),
         latin1},
        {"its look-alike",
         QStringLiteral("file://") + FileNameBytes(lookalike).toPercentEncoding("/"), QString(),
         lookalike},
    };
    PlayEntry(0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString before = Sound().FileName();
        const std::uint64_t opened = Sound().OpenCount();
        const QDBusMessage reply = Call(PlayerIface, QStringLiteral("OpenUri"), {row.uri});
        if (!row.error.isEmpty()) {
            EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
            EXPECT_EQ(reply.errorName(), row.error) << reply.errorMessage().toStdString();
            QTest::qWait(100);
            EXPECT_EQ(Sound().FileName(), before);
            EXPECT_EQ(Sound().OpenCount(), opened);
            EXPECT_EQ(Status(), QStringLiteral("Playing"));
        } else {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << reply.errorMessage().toStdString();
            ASSERT_TRUE(WaitFor([&] { return Sound().FileName() == row.plays; }));
            EXPECT_TRUE(WaitFor([&] { return Status() == QStringLiteral("Playing"); }));
            // As the command line does: the title keeps the extension, the list shows the
            // song's folder with the song selected, so that Next goes on from it.
            EXPECT_EQ(title, FileNameOf(row.plays));
            EXPECT_EQ(songs.Folder(), folder.Path());
            EXPECT_EQ(songs.Entry(songs.Selected()), FileNameOf(row.plays));
            // The song's URI percent-encodes its name's bytes.
            EXPECT_EQ(Metadata().value(QStringLiteral("xesam:url")).toString(),
                      QStringLiteral("file://") + FileNameBytes(row.plays).toPercentEncoding("/"));
        }
        EXPECT_TRUE(failures.isEmpty());
    }

    // A file that looks like a song and still cannot play is the one case left to the
    // engine: it is answered, and the error box says why.
    Fake().Refuse(fake, Error(PlayerErrorNumber::NotPlayable, QStringLiteral("MediaPlayer"),
                              QStringLiteral("no sound the engine can play")));
    const QDBusMessage reply = Call(PlayerIface, QStringLiteral("OpenUri"), {url(fake)});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(WaitFor([&] { return failures.size() == 1; }));
}

// The desktop shows what the song says of itself: the ID3v2 texts, in full and in any
// script, before the 30 Windows-1252 characters of an ID3v1 tag; the file's name when
// neither says anything.
TEST_F(MprisTest, TheMetadataNamesTheSongAsItsTagsDo)
{
    test::TempFolder folder;
    struct Row {
        const char* file;
        QStringList lame;
        const char* title;
        const char* artist; // "" for none
    };
    const Row rows[] = {
        {"v2 only.mp3",
         {"--id3v2-only", "--id3v2-utf16", "--tt", "Über den Wolken ☃ eine lange Überschrift",
          "--ta", "Ärtist"},
         "Über den Wolken ☃ eine lange Überschrift",
         "Ärtist"},
        {"both.mp3",
         {"--add-id3v2", "--tt", "A Title Much Longer Than Thirty Characters", "--ta", "Both Tags"},
         "A Title Much Longer Than Thirty Characters",
         "Both Tags"},
        {"v1 only.mp3",
         {"--id3v1-only", "--tt", "Only One", "--ta", "Old Tag"},
         "Only One",
         "Old Tag"},
        {"no tag.mp3", {}, "no tag", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const QString song = folder.File(QString::fromUtf8(row.file));
        ASSERT_TRUE(test::MakeMp3(song, 1, row.lame));
        const QDBusMessage reply =
            Call(PlayerIface, QStringLiteral("OpenUri"), {QUrl::fromLocalFile(song).toString()});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        ASSERT_TRUE(WaitFor([&] { return Sound().FileName() == song; }));
        const QVariantMap metadata = Metadata();
        EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(),
                  QString::fromUtf8(row.title));
        EXPECT_EQ(metadata.value(QStringLiteral("xesam:artist")).toStringList(),
                  *row.artist ? QStringList{QString::fromUtf8(row.artist)} : QStringList{});
    }
}

// A Layer II song, like a constant-rate one without a frame count, tells the stream its
// length only once it has been read into: the length then follows in an announcement.
TEST_F(MprisOnTheEngineTest, ALengthKnownOnlyAfterTheStartIsAnnounced)
{
    test::TempFolder folder;
    const QString wav =
        test::WriteBytes(folder.File(QStringLiteral("tone.wav")), test::ToneWav(20.0, 440.0));
    const QString song = folder.File(QStringLiteral("layer two.mp3"));
    ASSERT_TRUE(test::EncodeWav(wav, song,
                                {QStringLiteral("-c:a"), QStringLiteral("mp2"),
                                 QStringLiteral("-f"), QStringLiteral("mp2")}));
    const QDBusMessage reply =
        Call(PlayerIface, QStringLiteral("OpenUri"), {QUrl::fromLocalFile(song).toString()});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const auto announcedSeconds = [&] {
        const QVariantList all = client->Values(QStringLiteral("Metadata"));
        const QVariantMap last = all.isEmpty() ? QVariantMap() : test::AsMap(all.last());
        return last.value(QStringLiteral("mpris:length")).toLongLong() / 1e6;
    };
    ASSERT_TRUE(WaitFor([&] { return announcedSeconds() > 0; }, 5000));
    EXPECT_NEAR(announcedSeconds(), 20.0, 0.5);
    EXPECT_NEAR(Metadata().value(QStringLiteral("mpris:length")).toLongLong() / 1e6, 20.0, 0.5);
}

// Arguments are checked against the interfaces' types, as the desktop's own services check
// them: nothing is converted, nothing runs.
TEST_F(MprisTest, CallsThatDoNotFitTheInterfaceAreRefused)
{
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    const auto variant = [](const QVariant& value) {
        return QVariant::fromValue(QDBusVariant(value));
    };
    const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    struct Row {
        const char* what;
        QString interface;
        QString method;
        QVariantList arguments;
        QString error;
    };
    const Row rows[] = {
        {"a volume as text",
         properties,
         QStringLiteral("Set"),
         {PlayerIface, QStringLiteral("Volume"), variant(QStringLiteral("loud"))},
         invalid},
        {"a volume as a truth value",
         properties,
         QStringLiteral("Set"),
         {PlayerIface, QStringLiteral("Volume"), variant(true)},
         invalid},
        {"a volume as a whole number",
         properties,
         QStringLiteral("Set"),
         {PlayerIface, QStringLiteral("Volume"), variant(1)},
         invalid},
        {"a rate as text",
         properties,
         QStringLiteral("Set"),
         {PlayerIface, QStringLiteral("Rate"), variant(QStringLiteral("0"))},
         invalid},
        {"a volume without its value",
         properties,
         QStringLiteral("Set"),
         {PlayerIface, QStringLiteral("Volume")},
         invalid},
        {"a status set",
         properties,
         QStringLiteral("Set"),
         {PlayerIface, QStringLiteral("PlaybackStatus"), variant(QStringLiteral("Playing"))},
         QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly")},
        {"a property that is not there",
         properties,
         QStringLiteral("Get"),
         {PlayerIface, QStringLiteral("Shuffle")},
         QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty")},
        {"a seek by text", PlayerIface, QStringLiteral("Seek"), {QStringLiteral("10")}, invalid},
        {"a seek without its offset", PlayerIface, QStringLiteral("Seek"), {}, invalid},
        {"a position without its track",
         PlayerIface,
         QStringLiteral("SetPosition"),
         {qlonglong(1)},
         invalid},
        {"a number to open", PlayerIface, QStringLiteral("OpenUri"), {42}, invalid},
        {"a next with an argument", PlayerIface, QStringLiteral("Next"), {1}, invalid},
        {"a method that is not there",
         PlayerIface,
         QStringLiteral("Shuffle"),
         {},
         QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")},
    };
    Set(QStringLiteral("Volume"), 0.5);
    for (const Row& row : rows) {
        const QDBusMessage reply = Call(row.interface, row.method, row.arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << row.what;
        EXPECT_EQ(reply.errorName(), row.error) << row.what;
    }
    QTest::qWait(100);
    EXPECT_EQ(player->Volume(), -1145);
    EXPECT_EQ(Status(), QStringLiteral("Stopped"));
    EXPECT_TRUE(Sound().FileName().isEmpty());
    EXPECT_TRUE(failures.isEmpty());

    // The description tells the same types.
    const QDBusMessage description =
        Call(QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QString xml = description.arguments().value(0).toString();
    for (const char* part :
         {"<property name=\"Volume\" type=\"d\" access=\"readwrite\"/>",
          "<property name=\"Metadata\" type=\"a{sv}\" access=\"read\"/>",
          "<arg name=\"TrackId\" type=\"o\" direction=\"in\"/>",
          "<arg name=\"Position\" type=\"x\" direction=\"in\"/>", "<signal name=\"Seeked\">",
          "<method name=\"Raise\">", "org.freedesktop.DBus.Properties"})
        EXPECT_TRUE(xml.contains(QLatin1String(part))) << part << "\n" << xml.toStdString();
}

// Media controls expect next and previous to leave a paused player paused and a stopped
// one stopped; the song they move to is the one Play then plays.
TEST_F(MprisTest, NextAndPreviousKeepAPausedOrStoppedPlayer)
{
    struct Step {
        const char* method;
        const char* status;
        const char* file; // the song open afterwards
        int index;        // the list's selection
        int time;         // the time display follows the song (1) or stands still (0)
        const char* title;
    };
    const Step steps[] = {
        {"Next", "Stopped", "A tone.mp3", 0, 0, ""}, // nothing chosen: the first
        {"Play", "Playing", "A tone.mp3", 0, 1, "A tone"},
        {"Pause", "Paused", "A tone.mp3", 0, 1, "A tone"},
        {"Next", "Paused", "B tone.mp3", 1, 1, "B tone"},
        {"Previous", "Paused", "A tone.mp3", 0, 1, "A tone"},
        {"Previous", "Paused", "C tone.mp3", 2, 1, "C tone"}, // wraps
        {"PlayPause", "Playing", "C tone.mp3", 2, 1, "C tone"},
        {"Stop", "Stopped", "C tone.mp3", 2, 0, ""},
        {"Next", "Stopped", "A tone.mp3", 0, 0, ""}, // wraps
        {"Play", "Playing", "A tone.mp3", 0, 1, "A tone"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.method);
        const QString song = Songs().File(QString::fromLatin1(step.file));
        Call(PlayerIface, QString::fromLatin1(step.method));
        EXPECT_TRUE(WaitFor([&] {
            return Status() == QLatin1String(step.status) && Sound().FileName() == song;
        })) << Status().toStdString()
            << " " << Sound().FileName().toStdString();
        EXPECT_EQ(songs.Selected(), step.index);
        EXPECT_EQ(timeShown, step.time == 1);
        EXPECT_EQ(title, QString::fromLatin1(step.title));
        EXPECT_EQ(Metadata().value(QStringLiteral("xesam:url")).toString(),
                  QUrl::fromLocalFile(song).toString(QUrl::FullyEncoded));
    }
    EXPECT_TRUE(failures.isEmpty());
}

// A player that took over from one that stopped answering cannot have the name while that
// one holds it; it waits in the bus's queue and is there for playerctl once the other quits.
TEST_F(MprisTest, APlayerTakesItsNameOnceTheOneHoldingItQuits)
{
    mpris.reset();
    const QString holderName = QStringLiteral("mpris-test-holder");
    {
        QDBusConnection holder =
            QDBusConnection::connectToBus(test::MprisBus().Address(), holderName);
        ASSERT_TRUE(holder.registerService(Service));
        Start();
        const QDBusMessage held = Call(PlayerIface, QStringLiteral("Play"));
        EXPECT_EQ(held.type(), QDBusMessage::ErrorMessage); // the holder has no player
        ASSERT_TRUE(holder.unregisterService(Service));
    }
    QDBusConnection::disconnectFromBus(holderName);
    EXPECT_TRUE(WaitFor([&] {
        const QDBusMessage reply =
            Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {PlayerIface, QStringLiteral("PlaybackStatus")});
        return reply.type() == QDBusMessage::ReplyMessage;
    }));
    EXPECT_EQ(Status(), QStringLiteral("Stopped"));
}

// Root reads every file, so the check runs as "nobody".
TEST(SongFileTest, ASongNobodyMayReadIsRefused)
{
    test::TempFolder folder;
    const QString song = folder.File(QStringLiteral("locked.mp3"));
    ASSERT_TRUE(QFile::copy(Elsewhere().File(QStringLiteral("elsewhere.mp3")), song));
    ASSERT_TRUE(QFile::setPermissions(song, QFileDevice::Permissions()));
    test::OpenToEverybody(folder.Path());
    EXPECT_EQ(test::RunAsNobody([&]() -> QString {
                  const std::optional<SongRefusal> refusal = CheckSongFile(song);
                  if (!refusal)
                      return QStringLiteral("a song nobody may read passed");
                  return refusal->errorName ==
                                 QLatin1String("org.freedesktop.DBus.Error.AccessDenied")
                             ? QString()
                             : refusal->errorName;
              }),
              QString());
}

} // namespace
} // namespace zel
