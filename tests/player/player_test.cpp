// The player without its window, on an engine that plays nothing: the steps of a start in
// their order, what a start that fails tells, and what follows the end of a song.

#include "base/error.h"
#include "base/timer.h"
#include "player/player.h"
#include "player/songstart.h"
#include "sound/mediaengine.h"

#include "support/fakemediaengine.h"
#include "support/fakesonglist.h"
#include "support/fixtures.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace zel {
namespace {

using test::WaitFor;

const QString Folder = QStringLiteral("/music");

QString Song(const char* entry)
{
    return Folder + QLatin1Char('/') + QString::fromUtf8(entry);
}

Error Unplayable()
{
    return Error(PlayerErrorNumber::NotPlayable, QStringLiteral("MediaPlayer"),
                 QStringLiteral("Cannot play"));
}

// The player on three songs, with everything it tells written down in order.
class ControllerTest : public ::testing::Test {
protected:
    ControllerTest()
    {
        songs.Click = [this] {
            told << QStringLiteral("click %1").arg(songs.Selected());
            player.ListClick();
        };
        player.SetSongList(&songs);
        const auto say = [this](const QString& what) { return [this, what] { told << what; }; };
        QObject::connect(&player, &Player::TimeDisplayStarted, say(QStringLiteral("time")));
        QObject::connect(&player, &Player::TitleShown, [this](const QString& title) {
            told << QStringLiteral("title ") + title;
        });
        QObject::connect(&player, &Player::TitleScrollStarted, say(QStringLiteral("scroll")));
        QObject::connect(&player, &Player::NothingPlaying, say(QStringLiteral("nothing")));
        QObject::connect(&player, &Player::StoppedAfterFailure, say(QStringLiteral("reset")));
        QObject::connect(&player, &Player::Stopped, say(QStringLiteral("stopped")));
        QObject::connect(&player, &Player::SongEnded, say(QStringLiteral("ended")));
        QObject::connect(&player, &Player::FollowOnStarted, say(QStringLiteral("follow-on")));
        QObject::connect(&player, &Player::Failed, [this](const Error& error, FailureBox box) {
            const char* boxes[] = {"song error", "not found", "report"};
            told << QStringLiteral("box %1 %2")
                        .arg(QLatin1String(boxes[static_cast<int>(box)]))
                        .arg(error.Number());
        });
    }

    // Everything told and asked since the last look.
    QStringList Told() { return std::exchange(told, {}); }
    QStringList Asked() { return std::exchange(engine.calls, {}); }

    test::FakeMediaEngine engine;
    test::FakeSongList songs{Folder, {"A.mp3", "B.mp3", "C.mp3"}};
    Player player{engine};
    PlayerState& state = test::Form(player);
    QStringList told;
};

// Every start opens, plays and then shows itself in one order: the time display, the
// selection (with the list's Click), the title, its scroll.
TEST_F(ControllerTest, AStartShowsItselfInItsOrder)
{
    struct Row {
        const char* how;
        SongStart start;
        QStringList asked;
        QStringList told;
    };
    const Row rows[] = {
        {"double-click",
         SongStart::DoubleClick(Song("B.mp3"), "B.mp3"),
         {"open B.mp3", "play"},
         {"time", "title B", "scroll"}},
        {"Enter",
         SongStart::EnterKey(Song("B.mp3"), "B.mp3", 1),
         {"open B.mp3", "play"},
         {"time", "click 1", "title B", "scroll"}},
        {"a play-list entry",
         SongStart::PlayListEntry(Song("C.mp3"), "C", nullptr),
         {"open C.mp3", "play"},
         {"time", "title C", "scroll"}},
        {"\"/\" in the name tools",
         SongStart::NameToolsSlash(Song("A.mp3"), 2, nullptr),
         {"open A.mp3", "play"},
         {"time", "click 2"}},
        {"cued while paused",
         SongStart::Cued(Song("A.mp3"), "A.mp3", false),
         {"open A.mp3"},
         {"time", "title A", "scroll"}},
        {"cued while stopped",
         SongStart::Cued(Song("A.mp3"), "A.mp3", true),
         {"open A.mp3", "stop"},
         {}},
        {"handed over",
         SongStart::HandedOver(Song("C.mp3")),
         {"open C.mp3", "play"},
         {"time", "title C.mp3", "scroll", "click 2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        EXPECT_TRUE(player.StartSong(row.start));
        EXPECT_EQ(Asked(), row.asked);
        EXPECT_EQ(Told(), row.told);
    }
}

// What a song that cannot be opened tells depends on where its start came from.
TEST_F(ControllerTest, AStartThatFailsTellsAsItsStartSays)
{
    engine.Refuse(Song("B.mp3"), Unplayable());
    const QString unplayable = QString::number(PlayerErrorNumber::NotPlayable);
    struct Row {
        const char* how;
        SongStart start;
        QStringList told;
    };
    const Row rows[] = {
        {"a button", SongStart::Button(Song("B.mp3"), "B.mp3"), {"nothing", "box song error "}},
        {"double-click",
         SongStart::DoubleClick(Song("B.mp3"), "B.mp3"),
         {"nothing", "box song error ", "reset"}},
        {"Enter", SongStart::EnterKey(Song("B.mp3"), "B.mp3", 1), {"nothing", "box song error "}},
        {"a play-list entry",
         SongStart::PlayListEntry(Song("B.mp3"), "B", nullptr),
         {"nothing", "box not found ", "reset"}},
        {"\"/\" in the name tools",
         SongStart::NameToolsSlash(Song("B.mp3"), 1, nullptr),
         {"nothing", "box report "}},
        // The song list still moves to the song's folder, with nothing selected.
        {"handed over", SongStart::HandedOver(Song("B.mp3")), {"nothing", "box song error "}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        songs.Select(0);
        Told();
        EXPECT_FALSE(player.StartSong(row.start));
        QStringList expected = row.told;
        for (QString& step : expected) {
            if (step.startsWith(QStringLiteral("box")))
                step += unplayable;
        }
        EXPECT_EQ(Told(), expected);
        EXPECT_EQ(engine.State(), MediaEngine::PlaybackState::Stopped);
    }
    // A selection the list does not have fails the start after the song plays: it plays on
    // with its time shown, and the report tells why.
    EXPECT_FALSE(player.StartSong(SongStart::NameToolsSlash(Song("A.mp3"), 7, nullptr)));
    EXPECT_EQ(Told(),
              (QStringList{
                  "time", QStringLiteral("box report %1").arg(ErrorNumber::InvalidPropertyValue)}));
    EXPECT_EQ(engine.State(), MediaEngine::PlaybackState::Playing);
}

// A song still opening when its start returned, that then fails to open, is that start's
// failure; playing that fails later is the error box's alone.
TEST_F(ControllerTest, ALateOpeningFailureIsItsStartsFailure)
{
    const Error noOutput(PlayerErrorNumber::NoSoundOutput, QStringLiteral("MediaPlayer"),
                         QStringLiteral("No sound output"));
    engine.OpenLater(true);
    EXPECT_TRUE(player.StartSong(SongStart::DoubleClick(Song("A.mp3"), "A.mp3")));
    EXPECT_EQ(Told(), (QStringList{"time", "title A", "scroll"}));
    engine.FailOpening(noOutput);
    EXPECT_EQ(Told(),
              (QStringList{"nothing", QStringLiteral("box song error %1").arg(noOutput.Number()),
                           "reset"}));

    EXPECT_TRUE(player.StartSong(SongStart::DoubleClick(Song("A.mp3"), "A.mp3")));
    engine.FinishOpening();
    QTest::qWait(20); // the engine tells that it opened
    Told();
    engine.FailPlaying();
    EXPECT_EQ(
        Told(),
        QStringList{QStringLiteral("box song error %1").arg(PlayerErrorNumber::PlaybackFailed)});
}

TEST_F(ControllerTest, PreviousAndNextGoRoundTheEnds)
{
    struct Row {
        int selected;
        bool next;
        const char* opens; // "" for nothing
    };
    const Row rows[] = {
        {0, false, "C.mp3"}, {2, true, "A.mp3"}, {1, true, "C.mp3"},
        {-1, true, "A.mp3"}, {-1, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.selected);
        songs.Select(row.selected);
        Asked();
        row.next ? player.NextCommand() : player.PreviousCommand();
        const QStringList asked = Asked();
        if (*row.opens) {
            EXPECT_EQ(asked, (QStringList{QStringLiteral("open ") + row.opens, "play"}));
            EXPECT_EQ(state.CurrentIndex, songs.Selected()); // the list's Click moved it
        } else {
            EXPECT_TRUE(asked.isEmpty());
        }
    }
}

// Auto-play starts the next song at once, and after every end the one after it, round
// the end of the list; a song that will not play is passed over after a rest, silently.
TEST_F(ControllerTest, AutoPlayGoesRoundTheListPassingOverWhatWillNotPlay)
{
    engine.Refuse(Song("A.mp3"), Unplayable());
    songs.Select(1);
    Told();
    player.SwitchAutoPlay();
    ASSERT_TRUE(WaitFor([&] { return engine.FileName() == Song("C.mp3"); }));
    ASSERT_TRUE(WaitFor([&] { return !state.AutoPlaySong->Enabled(); }));
    EXPECT_EQ(Told(), (QStringList{"time", "click 2", "title C", "scroll", "follow-on"}));

    QElapsedTimer clock;
    clock.start();
    engine.EndSong();
    ASSERT_TRUE(WaitFor([&] { return engine.FileName() == Song("B.mp3"); }));
    EXPECT_GE(clock.elapsed(), Player::AutoPlayRestMs - 20); // A first, and a rest after it
    EXPECT_EQ(Told(), (QStringList{"ended", "nothing", "time", "click 1", "title B", "scroll",
                                   "follow-on"}));
    EXPECT_EQ(state.CurrentIndex, 1);
    EXPECT_EQ(player.Following(), FollowOn::AutoPlay);
}

// With nothing in the list that plays, auto-play gives up after one pass, and its mark
// stays for the next song the user starts.
TEST_F(ControllerTest, AutoPlayGivesUpAfterAPassOfSongsThatWillNotPlay)
{
    for (const char* entry : {"A.mp3", "B.mp3", "C.mp3"})
        engine.Refuse(Song(entry), Unplayable());
    player.SwitchAutoPlay();
    ASSERT_TRUE(WaitFor([&] { return !state.AutoPlaySong->Enabled(); }));
    QTest::qWait(Player::AutoPlayRestMs + 50);
    EXPECT_EQ(Asked(), (QStringList{"open B.mp3", "open C.mp3", "open A.mp3"}));
    EXPECT_FALSE(Told().join(' ').contains(QStringLiteral("box")));
    EXPECT_EQ(player.Following(), FollowOn::AutoPlay);
}

// Repeat Song plays the right-clicked song two ticks after it is switched on and after
// every end; a song that has gone shows one box and the mode stays.
TEST_F(ControllerTest, RepeatSongReplaysItsSongAfterEveryEnd)
{
    songs.Select(0);
    player.PlayCommand();
    player.SwitchRepeatSong(QStringLiteral("C.mp3"));
    ASSERT_TRUE(WaitFor([&] { return engine.FileName() == Song("C.mp3"); }));
    Told();
    for (int round = 0; round < 2; ++round) {
        Asked();
        engine.EndSong();
        EXPECT_FALSE(state.Timer3->Enabled()); // one tick of Timer2 first
        ASSERT_TRUE(WaitFor([&] { return engine.State() == MediaEngine::PlaybackState::Playing; }));
        EXPECT_EQ(Asked(), (QStringList{"open C.mp3", "play"}));
        EXPECT_EQ(Told(), (QStringList{"ended", "time", "title C", "scroll", "follow-on"}));
    }

    engine.Refuse(Song("C.mp3"), Unplayable());
    engine.EndSong();
    QTest::qWait(100);
    EXPECT_EQ(
        Told(),
        (QStringList{"ended", "nothing",
                     QStringLiteral("box song error %1").arg(PlayerErrorNumber::NotPlayable)}));
    EXPECT_FALSE(state.Timer3->Enabled());
    EXPECT_EQ(player.Following(), FollowOn::RepeatSong);

    player.SwitchRepeatSong(QString()); // off: playing stops
    EXPECT_EQ(player.Following(), FollowOn::None);
    EXPECT_EQ(Asked().last(), QStringLiteral("stop"));
}

// Stop leaves nothing to follow: neither auto-play's search nor a replay on its way.
TEST_F(ControllerTest, StopEndsWhatWouldFollow)
{
    for (const auto& [name, switchOn] :
         {std::pair{"auto-play", std::function<void()>([&] { player.SwitchAutoPlay(); })},
          std::pair{"repeat", std::function<void()>([&] { player.SwitchRepeatSong("A.mp3"); })}}) {
        SCOPED_TRACE(name);
        switchOn();
        player.StopCommand();
        EXPECT_EQ(player.Following(), FollowOn::None);
        for (const Timer* timer : {state.AutoPlaySong, state.Timer2, state.Timer3})
            EXPECT_FALSE(timer->Enabled());
        Asked();
        QTest::qWait(50);
        EXPECT_TRUE(Asked().isEmpty());
        EXPECT_EQ(Told().value(0), QStringLiteral("stopped"));
    }
}

TEST_F(ControllerTest, TheVolumeStaysInTheBarsRange)
{
    QList<int> heard;
    QObject::connect(&player, &Player::VolumeChanged, [&](int value) { heard << value; });
    player.SetVolume(-500);
    player.SetVolume(Player::QuietestVolume - 1); // refused
    player.DragVolume(-600);                      // heard at once, told at the drag's end
    EXPECT_EQ(heard, QList<int>{-500});
    EXPECT_EQ(engine.Volume(), -600);
    EXPECT_EQ(player.Volume(), -600);

    // The name tools' keys move the sound from the bar's last value, never past its ends.
    player.SetVolume(Player::LoudestVolume - 5);
    Asked();
    player.StepVolume(10);
    EXPECT_EQ(engine.Volume(), Player::LoudestVolume);
    player.SetVolume(Player::LoudestVolume);
    Asked();
    player.StepVolume(10);
    EXPECT_TRUE(Asked().isEmpty());
}

} // namespace
} // namespace zel
