// The player driven over MPRIS on a session bus of the test's own, as media keys and
// playerctl drive it: each method must do what the player's own button does.

#include "core/application.h"
#include "core/mediaplayer.h"
#include "core/mpris.h"
#include "core/windows/mp3frm.h"
#include "platform/formcontrols.h"
#include "platform/helpers.h"
#include "platform/listcontrols.h"
#include "platform/messages.h"

#include "support/fixtures.h"
#include "support/runningapp.h"
#include "support/sessionbus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace zel {
namespace {

using test::WaitFor;

// The names are taken from the Mpris class itself, so a test call and the exported object cannot
// drift apart.
const QString Service = QString::fromLatin1(Mpris::ServiceName);
const QString Path = QString::fromLatin1(Mpris::ObjectPath);
const QString Root = QString::fromLatin1(Mpris::RootInterface);
const QString PlayerIface = QString::fromLatin1(Mpris::PlayerInterface);

// The bus of this test program, started before anything asks Qt for the session bus.
test::SessionBus& Bus()
{
    // Started on the first call and kept until the program ends, so the tests share one bus.
    // SetUp() makes that first call before the player exists.
    static test::SessionBus bus;
    return bus;
}

// Songs long enough to play through a test at real speed, two of them tagged the way
// lame tags: texts padded with zero bytes.
const test::SongFolder& Songs()
{
    // Encoded once, on first use. The list order of the names gives the indexes the tests use: A
    // is 0, B is 1, C is 2.
    static const test::SongFolder songs([](const test::TempFolder& folder) {
        // ID3v1 text fields have a fixed width of 30 bytes for title and artist, so "Alpha" is
        // followed by 25 bytes of padding. The tests compare titles exactly and would notice
        // padding left in the metadata.
        const auto tagged = [](const char* title, const char* artist) {
            return QStringList{QStringLiteral("--id3v1-only"), QStringLiteral("--tt"),
                               QString::fromUtf8(title), QStringLiteral("--ta"),
                               QString::fromUtf8(artist)};
        };
        test::MakeMp3(folder.File(QStringLiteral("A tone.mp3")), 30, tagged("Alpha", "Ann"));
        // The empty option list leaves this song without a tag, which is the case where the title
        // has to come from the file name.
        test::MakeMp3(folder.File(QStringLiteral("B tone.mp3")), 30, {}, 660);
        test::MakeMp3(folder.File(QStringLiteral("C tone.mp3")), 30, tagged("Gamma", "Cy"), 990);
    });
    return songs;
}

// A song in a folder of its own.
const test::SongFolder& Elsewhere()
{
    // Kept apart from Songs() so that opening this song has to move the song list to another
    // folder, not just to another entry.
    static const test::SongFolder other([](const test::TempFolder& folder) {
        test::MakeMp3(folder.File(QStringLiteral("elsewhere.mp3")), 30, {}, 550);
    });
    return other;
}

// Records what the player announces on the bus.
class Announcements : public QObject {
    Q_OBJECT
public:
    // One signal can carry several properties, so each map is kept whole and Values() picks out a
    // single property later.
    QList<QVariantMap> changes;
    // Positions in microseconds, the unit MPRIS uses for times.
    QList<qlonglong> seeks;

    // The values announced for one property, in order.
    QVariantList Values(const QString& property) const
    {
        // Changes that do not mention the property are skipped, so the size of the result counts
        // the announcements of that property alone.
        QVariantList values;
        for (const QVariantMap& change : changes) {
            if (change.contains(property))
                values << change.value(property);
        }
        return values;
    }

public slots:
    // The signal names the interface whose properties changed, and those of other interfaces are
    // dropped. The third parameter, the list of invalidated names, is unused but belongs to the
    // signature that SLOT() looks up.
    void Changed(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        if (interface == PlayerIface)
            changes << changed;
    }
    void Seeked(qlonglong position) { seeks << position; }
};

// A map nested in a variant arrives from the bus still marshalled, as a QDBusArgument, and toMap()
// would give an empty map for it. A value that already is a map takes the second return.
QVariantMap AsMap(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

// Runs the player and a bus client side by side in one thread. Commands go out through Call(), and
// the results are read back through Get(), from the signals collected in heard, or directly from
// the player's form and sound.
class MprisTest : public test::RunningApp {
protected:
    QString StartFolder() const override { return Songs().Path(); }

    // The address has to be in the environment before RunningApp starts the player, because Qt
    // connects to the session bus on first use and keeps that connection.
    void SetUp() override
    {
        ASSERT_TRUE(Bus().IsRunning());
        qputenv("DBUS_SESSION_BUS_ADDRESS", Bus().Address().toUtf8());
        RunningApp::SetUp();
        Start();

        // A connection under a name of its own makes the test a separate client on the bus,
        // although it shares process and thread with the player.
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(Bus().Address(), QStringLiteral("mpris-test-client")));
        ASSERT_TRUE(client->isConnected());
        // The slot signatures mirror the D-Bus ones: interface name, map and string list here, one
        // 64-bit integer for Seeked below. Subscribing before the first step of a test means that
        // PlayEntry() is already heard.
        client->connect(Service, Path, QStringLiteral("org.freedesktop.DBus.Properties"),
                        QStringLiteral("PropertiesChanged"), &heard,
                        SLOT(Changed(QString, QVariantMap, QStringList)));
        client->connect(Service, Path, PlayerIface, QStringLiteral("Seeked"), &heard,
                        SLOT(Seeked(qlonglong)));
    }
    void TearDown() override
    {
        // The handle is dropped before the named connection is closed. Without the disconnect,
        // connectToBus() in the next test would return the old connection under the same name.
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
        // The call gives up after 5000 ms and the wait only after 6000 ms, so an unanswered call
        // comes back as an error reply before the wait itself fails.
        QDBusPendingCall pending = client->asyncCall(message, 5000);
        EXPECT_TRUE(WaitFor([&] { return pending.isFinished(); }, 6000)) << method.toStdString();
        return pending.reply();
    }
    // Properties.Get wraps its result in a variant, which is unpacked here. A reply without
    // arguments yields an invalid QVariant, so the caller's comparison fails instead of first()
    // running on an empty list.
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
        // Properties.Set takes a variant as its third argument. Without the QDBusVariant wrapper,
        // 0.5 would go out as a plain double and the call would have another signature.
        const QDBusMessage reply =
            Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                 {PlayerIface, property, QVariant::fromValue(QDBusVariant(value))});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    // Asks over the bus each time, so a test that polls it sees what another program would see,
    // not the player's inner state.
    QString Status() { return Get(QStringLiteral("PlaybackStatus")).toString(); }
    QVariantMap Metadata() { return AsMap(Get(QStringLiteral("Metadata"))); }

    // Starts a song of the list the way the play button does.
    void PlayEntry(int index)
    {
        // PlayCommand() acts on the selected entry, so the selection comes first. A failed ASSERT
        // leaves only this helper, and the calling test still runs on.
        PlayerForm().File1->SetListIndex(index);
        Player().PlayCommand();
        ASSERT_TRUE(WaitFor([&] { return Status() == QStringLiteral("Playing"); }));
    }

    // As a member it is in place before SetUp() starts the player and stays until after
    // TearDown(). At real speed a 30-second song cannot run out in the middle of a test.
    test::ScopedAudioSink realSpeed{test::RealTimeOutput()};
    std::unique_ptr<QDBusConnection> client;
    Announcements heard;
};

// Compares two views of the same state after each step: PlayState, kept by the form, and
// PlaybackStatus on the bus. They part at Stop, where the bus says "Stopped" while PlayState stays
// "Playing".
TEST_F(MprisTest, PlayAndPauseFollowThePauseLabel)
{
    PlayEntry(0);
    struct Step {
        const char* command; // a method of the Player interface, or "label" for a click on it
        const char* playState;
        const char* status;
    };
    // Pause and Play each appear twice in a row to show that a repeat changes nothing, unlike
    // PlayPause, which toggles. PlayPause after Stop has to start playing again.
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
    // At real speed 300 ms of playing would add about 300,000 microseconds, so exact equality
    // shows that the position really stands still.
    const qlonglong held = Get(QStringLiteral("Position")).toLongLong();
    QTest::qWait(300);
    EXPECT_EQ(Get(QStringLiteral("Position")).toLongLong(), held);

    // Each change announced once; the steps that changed nothing announced nothing.
    QStringList announced;
    // The expected ten entries are the start by PlayEntry(), the eight of the ten steps that
    // change the status, and the last Pause. The second Pause and the second Play add nothing.
    for (const QVariant& value : heard.Values(QStringLiteral("PlaybackStatus")))
        announced << value.toString();
    EXPECT_EQ(announced, (QStringList{"Playing", "Paused", "Playing", "Paused", "Playing", "Paused",
                                      "Playing", "Stopped", "Playing", "Paused"}));
}

TEST_F(MprisTest, NextAndPreviousWrapAndTheMetadataFollows)
{
    // Starting on the last entry makes the very first Next a wrap.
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
        // Cleared before the call, so the announcement read with last() below belongs to this step
        // and not to the one before.
        heard.changes.clear();
        Call(PlayerIface, QString::fromLatin1(step.method));
        const QString song = Songs().File(QString::fromUtf8(step.file));
        ASSERT_TRUE(WaitFor([&] { return Sound().FileName() == song; })) << step.method;
        EXPECT_EQ(PlayerForm().File1->ListIndex(), step.index);
        ASSERT_TRUE(WaitFor([&] { return !heard.Values(QStringLiteral("Metadata")).isEmpty(); }));

        // The same checks run on the metadata read on request and on the metadata announced, so
        // the two cannot disagree unnoticed.
        for (const QVariantMap& metadata :
             {Metadata(), AsMap(heard.Values(QStringLiteral("Metadata")).last())}) {
            EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(),
                      QString::fromUtf8(step.title))
                << step.method;
            // An absent key gives an empty list as well, so a song without an artist may leave
            // xesam:artist out.
            const QStringList artists =
                metadata.value(QStringLiteral("xesam:artist")).toStringList();
            EXPECT_EQ(artists,
                      *step.artist ? QStringList{QString::fromUtf8(step.artist)} : QStringList{});
            EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString(),
                      QUrl::fromLocalFile(song).toString(QUrl::FullyEncoded));
            // The length on the bus is in microseconds and Duration() in seconds; they may differ
            // by a millisecond.
            EXPECT_NEAR(metadata.value(QStringLiteral("mpris:length")).toLongLong() / 1e6,
                        Sound().Duration(), 0.001);
        }
        // Each step plays another song than the one before, so its track id must differ from the
        // previous one. For the first step lastTrack is empty, which the check above rules out as
        // an id.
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
    // The bar runs from -2290 to 0 and the volume maps onto it linearly. 0.25 would be -1717.5 and
    // lands on -1718, so it reads back as 572/2290, about 0.2498. Values outside 0 to 1, such as
    // 1.7 and -0.3, end at the nearer end of the bar.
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
    // 229 is a tenth of 2290, so the announced volume is 0.9.
    PlayerForm().VScroll1->SetValue(-229);
    ASSERT_TRUE(WaitFor([&] { return !heard.Values(QStringLiteral("Volume")).isEmpty(); }));
    EXPECT_DOUBLE_EQ(heard.Values(QStringLiteral("Volume")).last().toDouble(), 0.9);
    // 0.9 maps to -229 again, where the bar already stands. The wait gives an unwanted second
    // announcement time to arrive before the count is checked.
    Set(QStringLiteral("Volume"), 0.9);
    QTest::qWait(100);
    EXPECT_EQ(heard.Values(QStringLiteral("Volume")).size(), 1);
}

TEST_F(MprisTest, SeekMovesPlayingAndTellsWhereTo)
{
    PlayEntry(0);
    // Paused, the position changes only through the calls, so each step can count on the place
    // where the last one ended.
    Call(PlayerIface, QStringLiteral("Pause"));
    ASSERT_TRUE(WaitFor([&] { return Status() == QStringLiteral("Paused"); }));
    const QDBusObjectPath track =
        Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
    const QVariant current = QVariant::fromValue(track);
    // A well-formed object path that names no current song, as a client would send after the song
    // has changed.
    const QVariant stale = QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/zelmp3/Gone")));

    struct Step {
        const char* method;
        QVariantList arguments;
        double seconds;      // where playing stands afterwards
        qlonglong announced; // the Seeked position, -1 for none
    };
    // The steps build on each other: 10 s, then 3 s forward to 13, then 1.5 s back to 11.5, where
    // the three refused calls leave it. Seeking back 60 s stops at 0 and is announced as 0, which
    // is why -1 stands for no announcement.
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
        // An expected signal is waited for. An unexpected one can only be given time to turn up,
        // here 100 ms.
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
    // The last step left the song at 0, so 120 s forward lies well beyond its 30 s, and the entry
    // after A is B.
    EXPECT_TRUE(
        WaitFor([&] { return Sound().FileName() == Songs().File(QStringLiteral("B tone.mp3")); }));
}

TEST_F(MprisTest, RaiseBringsTheHiddenPlayerBack)
{
    Player().MinimiseCommand();
    // Minimising may hide the window or reduce it to an icon; either counts, and Raise has to undo
    // both.
    ASSERT_TRUE(!Player().isVisible() || Player().isMinimized());
    Call(Root, QStringLiteral("Raise"));
    EXPECT_TRUE(WaitFor([&] { return Player().isVisible() && !Player().isMinimized(); }));
}

TEST_F(MprisTest, OpenUriPlaysALocalFileAsTheCommandLineDoes)
{
    const QString song = Elsewhere().File(QStringLiteral("elsewhere.mp3"));
    // The argument is a percent-encoded file URI, which the player has to turn back into a local
    // path before it can match song.
    Call(PlayerIface, QStringLiteral("OpenUri"),
         {QUrl::fromLocalFile(song).toString(QUrl::FullyEncoded)});
    ASSERT_TRUE(WaitFor([&] { return Sound().FileName() == song; }));
    // The caption keeps the extension, as it does for a song given on the command line, and ends
    // in the four spaces that separate the rounds of the scrolling title.
    EXPECT_EQ(PlayerForm().Label7->Caption(), QStringLiteral("elsewhere.mp3    "));
    EXPECT_EQ(PlayerForm().File1->Path(), Elsewhere().Path());
    EXPECT_TRUE(WaitFor([&] { return Status() == QStringLiteral("Playing"); }));

    // An address that is not a local file is answered with a D-Bus error to the caller. The song
    // stays as it was and no message box appears.
    const QDBusMessage refused = Call(PlayerIface, QStringLiteral("OpenUri"),
                                      {QStringLiteral("http://example.com/song.mp3")});
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    QTest::qWait(100);
    EXPECT_EQ(Sound().FileName(), song);
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
} // namespace zel

#include "mpris_test.moc"
