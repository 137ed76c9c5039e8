// The player driven over MPRIS on a session bus of the test's own, as media keys and
// playerctl drive it: each method must do what the player's own button does.

#include "base/filenames.h"
#include "base/helpers.h"
#include "base/messages.h"
#include "player/songuri.h"
#include "sound/mediaplayer.h"
#include "ui/application.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/mpris.h"
#include "ui/windows/mp3frm.h"

#include "support/childprocess.h"
#include "support/fixtures.h"
#include "support/runningapp.h"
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
const QString Path = QString::fromLatin1(Mpris::ObjectPath);
const QString Root = QString::fromLatin1(Mpris::RootInterface);
const QString PlayerIface = QString::fromLatin1(Mpris::PlayerInterface);

// The bus of this test program, started before anything asks Qt for the session bus.
test::SessionBus& Bus()
{
    static test::SessionBus bus;
    return bus;
}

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

// Records what the player announces on the bus.
class Announcements : public QObject {
    Q_OBJECT
public:
    QList<QVariantMap> changes;
    QList<qlonglong> seeks;

    // The values announced for one property, in order.
    QVariantList Values(const QString& property) const
    {
        QVariantList values;
        for (const QVariantMap& change : changes) {
            if (change.contains(property))
                values << change.value(property);
        }
        return values;
    }

public slots:
    void Changed(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        if (interface == PlayerIface)
            changes << changed;
    }
    void Seeked(qlonglong position) { seeks << position; }
};

// Whether the title line shows the title, wherever its scroll has got to.
bool ShowsTitle(const QString& caption, const QString& title)
{
    return caption.size() == title.size() && (title + title).contains(caption);
}

QVariantMap AsMap(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

class MprisTest : public test::RunningApp {
protected:
    QString StartFolder() const override { return Songs().Path(); }

    void SetUp() override
    {
        ASSERT_TRUE(Bus().IsRunning());
        qputenv("DBUS_SESSION_BUS_ADDRESS", Bus().Address().toUtf8());
        RunningApp::SetUp();
        Start();

        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(Bus().Address(), QStringLiteral("mpris-test-client")));
        ASSERT_TRUE(client->isConnected());
        client->connect(Service, Path, QStringLiteral("org.freedesktop.DBus.Properties"),
                        QStringLiteral("PropertiesChanged"), &heard,
                        SLOT(Changed(QString, QVariantMap, QStringList)));
        client->connect(Service, Path, PlayerIface, QStringLiteral("Seeked"), &heard,
                        SLOT(Seeked(qlonglong)));
    }
    void TearDown() override
    {
        client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test-client"));
        RunningApp::TearDown();
    }

    // A method call over the bus. The player answers from this very thread, so the call
    // waits with the event loop running.
    QDBusMessage Call(const QString& interface, const QString& method,
                      const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(Service, Path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = client->asyncCall(message, 5000);
        EXPECT_TRUE(WaitFor([&] { return pending.isFinished(); }, 6000)) << method.toStdString();
        return pending.reply();
    }
    QVariant Get(const QString& property, const QString& interface = PlayerIface)
    {
        const QDBusMessage reply = Call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {interface, property});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    void Set(const QString& property, const QVariant& value)
    {
        const QDBusMessage reply =
            Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                 {PlayerIface, property, QVariant::fromValue(QDBusVariant(value))});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    QString Status() { return Get(QStringLiteral("PlaybackStatus")).toString(); }
    QVariantMap Metadata() { return AsMap(Get(QStringLiteral("Metadata"))); }

    // Starts a song of the list the way the play button does.
    void PlayEntry(int index)
    {
        PlayerForm().File1->SetListIndex(index);
        Player().PlayCommand();
        ASSERT_TRUE(WaitFor([&] { return Status() == QStringLiteral("Playing"); }));
    }

    test::ScopedAudioSink realSpeed{test::RealTimeOutput()};
    std::unique_ptr<QDBusConnection> client;
    Announcements heard;
};

TEST_F(MprisTest, PlayAndPauseFollowThePauseLabel)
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
            emit PlayerForm().Label10->Click();
        else
            Call(PlayerIface, command);
        EXPECT_TRUE(WaitFor([&] { return Status() == QLatin1String(step.status); }))
            << step.command << " gave " << Status().toStdString();
        EXPECT_EQ(PlayerForm().PlayState, QLatin1String(step.playState)) << step.command;
    }
    // Halted in place: the position holds while paused.
    Call(PlayerIface, QStringLiteral("Pause"));
    ASSERT_TRUE(WaitFor([&] { return Status() == QStringLiteral("Paused"); }));
    const qlonglong held = Get(QStringLiteral("Position")).toLongLong();
    QTest::qWait(300);
    EXPECT_EQ(Get(QStringLiteral("Position")).toLongLong(), held);

    // Each change announced once; the steps that changed nothing announced nothing.
    QStringList announced;
    for (const QVariant& value : heard.Values(QStringLiteral("PlaybackStatus")))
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
        heard.changes.clear();
        Call(PlayerIface, QString::fromLatin1(step.method));
        const QString song = Songs().File(QString::fromUtf8(step.file));
        ASSERT_TRUE(WaitFor([&] { return Sound().FileName() == song; })) << step.method;
        EXPECT_EQ(PlayerForm().File1->ListIndex(), step.index);
        ASSERT_TRUE(WaitFor([&] { return !heard.Values(QStringLiteral("Metadata")).isEmpty(); }));

        for (const QVariantMap& metadata :
             {Metadata(), AsMap(heard.Values(QStringLiteral("Metadata")).last())}) {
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
        EXPECT_EQ(PlayerForm().VScroll1->Value(), c.bar) << c.set;
        EXPECT_EQ(Sound().Volume(), c.bar) << c.set; // the sound follows the bar
        EXPECT_DOUBLE_EQ(Get(QStringLiteral("Volume")).toDouble(), c.read) << c.set;
    }

    // The user's bar is announced; a value that does not move it is not.
    heard.changes.clear();
    PlayerForm().VScroll1->SetValue(-229);
    ASSERT_TRUE(WaitFor([&] { return !heard.Values(QStringLiteral("Volume")).isEmpty(); }));
    EXPECT_DOUBLE_EQ(heard.Values(QStringLiteral("Volume")).last().toDouble(), 0.9);
    Set(QStringLiteral("Volume"), 0.9);
    QTest::qWait(100);
    EXPECT_EQ(heard.Values(QStringLiteral("Volume")).size(), 1);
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
        heard.seeks.clear();
        Call(PlayerIface, QString::fromLatin1(step.method), step.arguments);
        if (step.announced >= 0) {
            ASSERT_TRUE(WaitFor([&] { return !heard.seeks.isEmpty(); })) << step.method;
            EXPECT_EQ(heard.seeks.last(), step.announced);
        } else {
            QTest::qWait(100);
            EXPECT_TRUE(heard.seeks.isEmpty()) << step.method;
        }
        EXPECT_NEAR(Get(QStringLiteral("Position")).toLongLong() / 1e6, step.seconds, 0.05)
            << step.method;
    }

    // Past the end is the next song.
    Call(PlayerIface, QStringLiteral("Seek"), {qlonglong(120'000'000)});
    EXPECT_TRUE(
        WaitFor([&] { return Sound().FileName() == Songs().File(QStringLiteral("B tone.mp3")); }));
}

TEST_F(MprisTest, RaiseBringsTheHiddenPlayerBack)
{
    Player().MinimiseCommand();
    ASSERT_TRUE(!Player().isVisible() || Player().isMinimized());
    Call(Root, QStringLiteral("Raise"));
    EXPECT_TRUE(WaitFor([&] { return Player().isVisible() && !Player().isMinimized(); }));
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
            EXPECT_TRUE(ShowsTitle(PlayerForm().Label7->Caption(),
                                   DisplayName(FileNameOf(row.plays)) + "    "));
            EXPECT_EQ(PlayerForm().File1->Path(), folder.Path());
            EXPECT_EQ(PlayerForm().File1->FileName(), FileNameOf(row.plays));
            // The song's URI percent-encodes its name's bytes.
            EXPECT_EQ(Metadata().value(QStringLiteral("xesam:url")).toString(),
                      QStringLiteral("file://") + FileNameBytes(row.plays).toPercentEncoding("/"));
        }
        EXPECT_TRUE(boxes.boxes.empty());
    }

    // A file that looks like a song and still cannot play is the one case left to the
    // engine: it is answered, and the error box says why.
    const QDBusMessage reply = Call(PlayerIface, QStringLiteral("OpenUri"), {url(fake)});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(WaitFor([&] { return boxes.boxes.size() == 1; }));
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
TEST_F(MprisTest, ALengthKnownOnlyAfterTheStartIsAnnounced)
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
        const QVariantList all = heard.Values(QStringLiteral("Metadata"));
        const QVariantMap last = all.isEmpty() ? QVariantMap() : AsMap(all.last());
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
    EXPECT_EQ(PlayerForm().VScroll1->Value(), -1145);
    EXPECT_EQ(Status(), QStringLiteral("Stopped"));
    EXPECT_TRUE(Sound().FileName().isEmpty());
    EXPECT_TRUE(boxes.boxes.empty());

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
        const char* time; // the time display
        const char* title;
    };
    const Step steps[] = {
        {"Next", "Stopped", "A tone.mp3", 0, "0:00/0:00", ""}, // nothing chosen: the first
        {"Play", "Playing", "A tone.mp3", 0, nullptr, "A tone    "},
        {"Pause", "Paused", "A tone.mp3", 0, nullptr, "A tone    "},
        {"Next", "Paused", "B tone.mp3", 1, "0:00/0:30", "B tone    "},
        {"Previous", "Paused", "A tone.mp3", 0, "0:00/0:30", "A tone    "},
        {"Previous", "Paused", "C tone.mp3", 2, "0:00/0:30", "C tone    "}, // wraps
        {"PlayPause", "Playing", "C tone.mp3", 2, nullptr, "C tone    "},
        {"Stop", "Stopped", "C tone.mp3", 2, "0:00/0:00", ""},
        {"Next", "Stopped", "A tone.mp3", 0, "0:00/0:00", ""}, // wraps
        {"Play", "Playing", "A tone.mp3", 0, nullptr, "A tone    "},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.method);
        const QString song = Songs().File(QString::fromLatin1(step.file));
        Call(PlayerIface, QString::fromLatin1(step.method));
        EXPECT_TRUE(WaitFor([&] {
            return Status() == QLatin1String(step.status) && Sound().FileName() == song;
        })) << Status().toStdString()
            << " " << Sound().FileName().toStdString();
        EXPECT_EQ(PlayerForm().File1->ListIndex(), step.index);
        if (step.time) {
            EXPECT_EQ(PlayerForm().Text1->Caption(), QLatin1String(step.time));
        }
        EXPECT_TRUE(ShowsTitle(PlayerForm().Label7->Caption(), QString::fromLatin1(step.title)))
            << PlayerForm().Label7->Caption().toStdString();
        EXPECT_EQ(Metadata().value(QStringLiteral("xesam:url")).toString(),
                  QUrl::fromLocalFile(song).toString(QUrl::FullyEncoded));
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// A player that took over from one that stopped answering cannot have the name while that
// one holds it; it waits in the bus's queue and is there for playerctl once the other quits.
TEST_F(MprisTest, APlayerTakesItsNameOnceTheOneHoldingItQuits)
{
    app.reset();
    const QString holderName = QStringLiteral("mpris-test-holder");
    {
        QDBusConnection holder = QDBusConnection::connectToBus(Bus().Address(), holderName);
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

#include "mpris_test.moc"
