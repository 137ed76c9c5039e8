/*
 * Runs the player on short real songs and checks what its window, sound, menus and files show. A
 * test first lays out settings, folders or an audio output, because these are read while Start()
 * runs, and then drives the player through its controls, menu entries or command methods. Playing
 * and the timers depend on the event loop, so later effects are awaited with WaitFor, while direct
 * effects are checked at once. PlayerTest starts on three songs shared by the tests, and
 * BadSongsTest replaces them with a folder of mostly unplayable ones. The list ended collects the
 * names of finished songs, and boxes records message boxes and answers them.
 */
#include "core/application.h"
#include "core/mediaplayer.h"
#include "core/songstart.h"
#include "core/windows/frmoptions.h"
#include "core/windows/menus.h"
#include "core/windows/mp3frm.h"
#include "core/windows/splash.h"
#include "platform/datapaths.h"
#include "platform/formcontrols.h"
#include "platform/helpers.h"
#include "platform/inputcontrols.h"
#include "platform/listcontrols.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/timer.h"

#include "support/fixtures.h"
#include "support/runningapp.h"

#include <QDir>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zel {
namespace {

using test::WaitFor;

const QString Section = QString::fromLatin1(SettingsSection);

// Three short real songs, made once for the whole test program.
const test::SongFolder& Songs()
{
    // The tones are 440, 660 and 990 Hz, and the list shows the files in name order, as indexes 0
    // to 2. At 1.2 s a song ends soon enough to wait for, and its length is shown as 0:01.
    static const test::SongFolder songs([](const test::TempFolder& folder) {
        double frequency = 440;
        for (const QString name : {"A tone.mp3", "B tone.mp3", "C tone.mp3"}) {
            test::MakeMp3(folder.File(name), 1.2, {QStringLiteral("-b"), QStringLiteral("128")},
                          frequency);
            frequency *= 1.5;
        }
    });
    return songs;
}

// The player started on the three songs.
class PlayerTest : public test::RunningApp {
protected:
    QString StartFolder() const override { return Songs().Path(); }

    // Reaches into the menus window of the running program, so it can be used only after Start().
    MenuArray& SongMenu() { return *test::Form(app->MenusWindow().Get()).mnuSongItem; }

    // Must run before Start(), which reads the file. A null string leaves its key out, while an
    // empty one writes the key with an empty value; StoredVolumeRules needs that difference for
    // its "" case.
    void MakeSettings(const QString& path, const QString& volume)
    {
        QDir().mkpath(SettingsFolder());
        if (!path.isNull())
            WriteSetting(Section, QStringLiteral("Mp3Path"), path, SettingsFile());
        if (!volume.isNull())
            WriteSetting(Section, QStringLiteral("Volume"), volume, SettingsFile());
    }
};

TEST_F(PlayerTest, FirstRunWritesSettingsOnlyAtExit)
{
    Start();
    // Starting alone must not leave a settings file behind; it is ExitCommand() below that writes
    // it.
    EXPECT_FALSE(QFile::exists(SettingsFile()));
    EXPECT_EQ(PlayerForm().File1->Path(), Songs().Path());
    EXPECT_EQ(PlayerForm().File1->ListCount(), 3);
    EXPECT_EQ(PlayerForm().List1->List(0), QStringLiteral("A tone"));
    EXPECT_TRUE(Player().isVisible());
    EXPECT_FALSE(app->SplashWindow().Get().isVisible());

    // Moved away from its starting value so that the file shows the bar's value at exit and not a
    // default.
    PlayerForm().VScroll1->SetValue(-500);
    Player().ExitCommand();
    EXPECT_TRUE(app->Quitting());
    // The whole file is compared, so the section, the order of the keys, their capitals and the
    // line ends are all fixed here.
    EXPECT_EQ(QString::fromUtf8(test::ReadBytes(SettingsFile())),
              QStringLiteral("[VorbyMp3]\nMP3PATH=") + Songs().Path() +
                  QStringLiteral("\nVOLUME=-500\n"));
    EXPECT_TRUE(QFile::exists(PlayListFile()));
    EXPECT_TRUE(QFile::exists(PlayTimesFile()));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PlayerTest, ExitKeepsThePlayListThatWasLoaded)
{
    QDir().mkpath(SettingsFolder());
    // The list names two of the three songs in the folder. An exit that saved the folder's songs
    // instead of the loaded list would write a third line. The times file runs parallel, one line
    // for each song.
    test::WriteBytes(PlayListFile(), "A tone\r\nB tone\r\n");
    test::WriteBytes(PlayTimesFile(), "0:01\r\n0:01\r\n");
    Start();
    Player().ExitCommand();
    EXPECT_EQ(test::ReadBytes(PlayListFile()), QByteArray("A tone\r\nB tone\r\n"));
    EXPECT_EQ(test::ReadBytes(PlayTimesFile()), QByteArray("0:01\r\n0:01\r\n"));
}

TEST_F(PlayerTest, StoredVolumeRules)
{
    struct Case {
        const char* stored;
        int bar;
    };
    // A stored value outside the bar's range is not moved to the nearer end: "-5000" gives 0, full
    // volume, just as "300" and text that is no number do. Spaces around a number are accepted.
    const Case cases[] = {
        {"-500", -500}, {"0", 0}, {"", 0}, {"abc", 0}, {"300", 0}, {"-5000", 0}, {" -20 ", -20},
    };
    for (const Case& c : cases) {
        MakeSettings(Songs().Path(), QString::fromLatin1(c.stored));
        Start();
        EXPECT_EQ(PlayerForm().VScroll1->Value(), c.bar) << c.stored;
        EXPECT_EQ(Sound().Volume(), c.bar) << c.stored;
        // The running player has to go before the next case, since a second start beside it would
        // end at once.
        app.reset();
    }
}

TEST_F(PlayerTest, StoredFolderIsUsedOnlyWhenItHoldsFiles)
{
    test::TempFolder empty;
    test::TempFolder other;
    // One byte is enough: the folder counts because it holds a file with a song's name, whether or
    // not that file can play.
    test::WriteBytes(other.File(QStringLiteral("x.mp3")), "x");
    struct Case {
        QString stored;
        QString shown;
    };
    // The three cases are a folder with a song, a folder that exists but is empty, and a path that
    // does not exist. The last two fall back to the folder the program was started in.
    const Case cases[] = {
        {other.Path(), other.Path()},
        {empty.Path(), Songs().Path()},
        {other.File(QStringLiteral("deleted")), Songs().Path()},
    };
    for (const Case& c : cases) {
        MakeSettings(c.stored, QStringLiteral("-100"));
        Start();
        EXPECT_EQ(PlayerForm().File1->Path(), c.shown) << c.stored.toStdString();
        app.reset();
    }
}

TEST_F(PlayerTest, DoubleClickStartsTheSelectedSong)
{
    const test::ScopedAudioSink realTime(test::RealTimeOutput()); // for the time display
    Start();
    PlayerForm().File1->SetListIndex(1);
    // The signal runs the start steps directly, so the checks up to CurrentIndex need no wait.
    // Only the time display depends on the song's progress.
    emit PlayerForm().File1->DblClick();
    EXPECT_EQ(Playing(), QStringLiteral("B tone.mp3"));
    // A song started from the list is titled without its extension. The four spaces keep the end
    // and the beginning apart when the title scrolls round.
    EXPECT_EQ(PlayerForm().Label7->Caption(), QStringLiteral("B tone    "));
    EXPECT_TRUE(PlayerForm().Timer1->Enabled());
    EXPECT_TRUE(PlayerForm().Timer4->Enabled());
    EXPECT_EQ(PlayerForm().CurrentIndex, 1);
    EXPECT_TRUE(
        WaitFor([&] { return PlayerForm().Text1->Caption() == QStringLiteral("0:00/0:01"); }));
    // The 1.2 s length counts as one whole second for the scroll bar too, matching the 0:01 in the
    // time display.
    EXPECT_EQ(PlayerForm().HScroll1->Max(), 1);
}

// The time display is set when the shown second changes and sleeps in between: every
// moment it shows the playing position's whole second, while Timer1 ticks about once a
// second instead of every 15 ms. Changes made elsewhere reach it at once.
TEST_F(PlayerTest, TimeDisplayFollowsTheSongWithATickPerSecond)
{
    const test::ScopedAudioSink realTime(test::RealTimeOutput());
    test::TempFolder folder;
    const QString song = folder.File(QStringLiteral("Long tone.mp3"));
    // Four seconds leave room to watch for 2.6 s and then still have a song to pause.
    ASSERT_TRUE(test::MakeMp3(song, 4.0));
    Start();
    Mp3Frm& player = Player();
    Mp3FrmForm& form = PlayerForm();
    QSignalSpy ticks(form.Timer1, &Timer::Tick);
    QElapsedTimer clock;
    clock.start();
    player.StartSong(SongStart::Button(song, QStringLiteral("Long tone.mp3")));
    // The first tick comes after the timer's interval.
    ASSERT_TRUE(WaitFor([&] { return ticks.count() > 0; }, 1000));

    // A new second may take one timer interval to show, as with a timer that polls;
    // a display behind the song for much longer than that is wrong. The slack covers a
    // loaded machine running the sanitizer build; a display that waits for the next
    // second is a second behind and still caught.
    constexpr qint64 Slack = 150;
    // behindSince holds the moment the display was first seen wrong, or -1 while it is right. If
    // it goes wrong at 1000 ms and recovers by 1150 ms, nothing is counted; after that each
    // further wrong sample adds one to wrong.
    int wrong = 0;
    qint64 behindSince = -1;
    QStringList shown;
    while (clock.elapsed() < 2600) {
        QTest::qWait(5);
        const double position = Sound().CurrentPosition();
        const QString caption = form.Text1->Caption();
        // Keeps each caption once as it appears, both for the checks below and to make a failure
        // message readable.
        if (shown.isEmpty() || shown.last() != caption)
            shown << caption;
        // The caption and the scroll bar have to agree with the same position; one of them being
        // right is not enough.
        const bool right =
            caption == FormatPlayTime(RoundSeconds(position)) + QStringLiteral("/0:04") &&
            form.HScroll1->Value() == RoundSeconds(position);
        if (right)
            behindSince = -1;
        else if (behindSince < 0)
            behindSince = clock.elapsed();
        else if (clock.elapsed() - behindSince > Slack)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0) << shown.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("0:01/0:04")));
    EXPECT_TRUE(shown.contains(QStringLiteral("0:02/0:04")));
    // A few ticks around each new second, where the engine reports its position in
    // steps; a tick every 15 ms would be about 170.
    EXPECT_LE(ticks.count(), 25);

    // Timer1 may be asleep for up to about a second here. The 100 ms limit passes only if the
    // change itself wakes the display.
    Sound().SetVolume(-700); // as another window does
    EXPECT_TRUE(WaitFor([&] { return form.VScroll1->Value() == -700; }, 100));
    const int place = form.HScroll1->Value();
    // Picks a value that differs from the current one in any case, so the bar really moves. The
    // display must then put it back to the playing position.
    form.HScroll1->SetValue(place == 0 ? 1 : 0); // a click on the track
    EXPECT_TRUE(WaitFor([&] { return form.HScroll1->Value() == place; }, 100));

    player.PauseToggle();
    QTest::qWait(100);
    const QString held = form.Text1->Caption();
    // The 100 ms before this let the pause take effect, so only ticks of the paused state are
    // counted. A display that kept its tick per second would also be caught by the unchanged
    // caption if time moved on.
    ticks.clear();
    QTest::qWait(1200);
    EXPECT_LE(ticks.count(), 1);
    EXPECT_EQ(form.Text1->Caption(), held);
    player.StopCommand();
}

TEST_F(PlayerTest, PreviousAndNextWrapAround)
{
    Start();
    struct Case {
        int selected;
        bool next;
        QString plays; // empty: nothing starts
    };
    // The commands go by the selected entry and wrap at both ends. With nothing selected, -1, Next
    // gives index 0. That last case also shows that the song still playing does not matter, since
    // A is playing and going on from it would give B.
    const Case cases[] = {
        {0, false, QStringLiteral("C tone.mp3")}, {2, true, QStringLiteral("A tone.mp3")},
        {0, true, QStringLiteral("B tone.mp3")},  {1, false, QStringLiteral("A tone.mp3")},
        {-1, true, QStringLiteral("A tone.mp3")},
    };
    for (const Case& c : cases) {
        PlayerForm().File1->SetListIndex(c.selected);
        if (c.next)
            Player().NextCommand();
        else
            Player().PreviousCommand();
        EXPECT_EQ(Playing(), c.plays) << c.selected << (c.next ? " next" : " previous");
        EXPECT_EQ(PlayerForm().CurrentIndex, PlayerForm().File1->ListIndex());
    }
    // Stopped first, so that the check on Timer1 below can tell whether one of the two commands
    // started something.
    Player().StopCommand();
    PlayerForm().File1->SetListIndex(-1);
    const QString before = Playing();
    Player().PreviousCommand();
    Player().PlayCommand();
    EXPECT_EQ(Playing(), before); // nothing selected: nothing happens
    EXPECT_FALSE(PlayerForm().Timer1->Enabled());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PlayerTest, PauseToggleAndStop)
{
    Start();
    PlayerForm().File1->SetListIndex(0);
    Player().PlayCommand();
    Player().PauseToggle();
    EXPECT_EQ(PlayerForm().PlayState, QStringLiteral("Paused"));
    Player().PauseToggle();
    EXPECT_EQ(PlayerForm().PlayState, QStringLiteral("Playing"));

    // Stop during Auto Play: nothing follows the stopped song.
    SongMenu().Click(Menus::AutoPlay);
    // Waits until no automatic start is pending, so that Stop is tried on a song Auto Play has
    // already begun.
    ASSERT_TRUE(WaitFor([&] { return !PlayerForm().AutoPlaySong->Enabled(); }));
    Player().StopCommand();
    EXPECT_FALSE(PlayerForm().Timer1->Enabled());
    EXPECT_FALSE(PlayerForm().Timer4->Enabled());
    EXPECT_EQ(PlayerForm().Text1->Caption(), QStringLiteral("0:00/0:00"));
    EXPECT_EQ(PlayerForm().Label7->Caption(), QString());
    EXPECT_EQ(PlayerForm().HScroll1->Value(), PlayerForm().HScroll1->Min());
    EXPECT_EQ(Player().Following(), FollowOn::None);
    // Stop has to clear the marks in the menu as well as the mode behind them, or the menu would
    // show a mode that is no longer active.
    for (int item : {Menus::AutoPlay, Menus::RepeatSong, Menus::RepeatAll})
        EXPECT_FALSE(SongMenu().Checked(item)) << item;
}

TEST_F(PlayerTest, EndOfSongResetsTheDisplay)
{
    Start();
    PlayerForm().File1->SetListIndex(0);
    Player().PlayCommand();
    ASSERT_TRUE(WaitFor([&] { return ended.size() == 1; }));
    // Time for a second end report of the same song to show up, if there were one.
    QTest::qWait(50);
    EXPECT_EQ(ended.size(), 1); // once per song
    EXPECT_FALSE(PlayerForm().Timer1->Enabled());
    EXPECT_FALSE(PlayerForm().Timer4->Enabled());
    // The time goes back to zero as after Stop, but the title does not: StopCommand() empties it,
    // while the end of a song leaves it.
    EXPECT_EQ(PlayerForm().Text1->Caption(), QStringLiteral("0:00/0:00"));
    EXPECT_FALSE(PlayerForm().Label7->Caption().isEmpty()); // the title keeps its last text
    EXPECT_FALSE(PlayerForm().AutoPlaySong->Enabled());
}

TEST_F(PlayerTest, AutoPlayRunsThroughTheFolderAndWraps)
{
    Start();
    // With B selected the next song is C, the last one, so the wrap to A comes right after the
    // first song.
    PlayerForm().File1->SetListIndex(1);
    SongMenu().Click(Menus::AutoPlay); // the next song starts at once
    EXPECT_TRUE(SongMenu().Checked(Menus::AutoPlay));
    ASSERT_TRUE(WaitFor([&] { return ended.size() >= 4; }));
    SongMenu().Click(Menus::AutoPlay);
    // Only the first four are compared, because a further song may have ended before the mode was
    // switched off.
    EXPECT_EQ(ended.mid(0, 4),
              (QStringList{"C tone.mp3", "A tone.mp3", "B tone.mp3", "C tone.mp3"}));
    // Six characters is the length of "A tone", and of the other two titles, without extension and
    // trailing spaces. The check holds whichever song is playing now.
    EXPECT_EQ(PlayerForm().Label7->Caption().trimmed().size(), 6);

    EXPECT_FALSE(SongMenu().Checked(Menus::AutoPlay));
    EXPECT_FALSE(PlayerForm().AutoPlaySong->Enabled());
    EXPECT_TRUE(boxes.boxes.empty());
}

// One playable song between two that cannot play. The digits in the names fix the list order, so
// the broken file is index 0, the good one 1 and the empty one 2.
class BadSongsTest : public PlayerTest {
protected:
    QString StartFolder() const override { return folder.Path(); }
    // The files have to exist before the base class prepares the start in this folder. 3000 times
    // the letter x contains no MP3 frame, and the empty .wav has no header at all.
    void SetUp() override
    {
        test::WriteBytes(folder.File(QStringLiteral("1 broken.mp3")), QByteArray(3000, 'x'));
        QFile::copy(SongFile("A tone.mp3"), folder.File(QStringLiteral("2 good.mp3")));
        test::WriteBytes(folder.File(QStringLiteral("3 empty.wav")), QByteArray());
        PlayerTest::SetUp();
    }
    static QString SongFile(const char* name) { return Songs().File(QString::fromLatin1(name)); }
    test::TempFolder folder;
};

TEST_F(BadSongsTest, AutoPlaySkipsUnplayableSongsSilently)
{
    Start();
    // Auto Play goes on from CurrentIndex. From 2, the last entry, it wraps to 0, so the very
    // first song it tries is one that fails.
    PlayerForm().CurrentIndex = 2; // the next song is the first, a broken one
    SongMenu().Click(Menus::AutoPlay);
    ASSERT_TRUE(WaitFor([&] { return Playing() == QStringLiteral("2 good.mp3"); }));
    EXPECT_TRUE(boxes.boxes.empty());
    // After the good song the two broken ones are skipped and it plays again.
    ASSERT_TRUE(WaitFor([&] { return ended.size() >= 2; }, 10000));
    // After the good song come index 2, the wrap and index 0. Neither of those gets as far as
    // ending, so the list holds the good song twice in a row.
    EXPECT_EQ(ended.mid(0, 2), (QStringList{"2 good.mp3", "2 good.mp3"}));
    EXPECT_TRUE(boxes.boxes.empty());
    SongMenu().Click(Menus::AutoPlay);
}

TEST_F(BadSongsTest, DoubleClickOnABrokenSongShowsTheErrorBox)
{
    Start();
    PlayerForm().File1->SetListIndex(0);
    // The same broken file that Auto Play passes over in silence must be reported when the user
    // starts it.
    emit PlayerForm().File1->DblClick();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].title.startsWith(QStringLiteral("Error - ")));
    EXPECT_FALSE(PlayerForm().Timer1->Enabled());
    // A failed start leaves the short "0:00", not the "0:00/0:00" that Stop and the end of a song
    // leave.
    EXPECT_EQ(PlayerForm().Text1->Caption(), QStringLiteral("0:00"));
}

// A start whose song fails to open only after the start's steps have returned (here an
// output that fails on the song's first sound, a tenth of a second in) gets the box and
// the clean-up of that start, as a song that cannot open at once does.
TEST_F(PlayerTest, LateOpeningFailuresGetTheirStartsOwnHandling)
{
    // A GStreamer pipeline that stands in for the sound output: the first element sleeps 100,000
    // microseconds for each buffer, the second raises an error after one buffer, and the last
    // discards what arrives.
    const test::ScopedAudioSink failing(
        QStringLiteral("identity sleep-time=100000 ! identity error-after=1 ! fakesink"));
    Start();
    // A title to recognise later: the failed start must bring back what stood there before it.
    PlayerForm().Label7->SetCaption(QStringLiteral("Before    "));
    PlayerForm().File1->SetListIndex(1);
    emit PlayerForm().File1->DblClick();
    // The start steps have returned and the failure is still to come, so the new title is already
    // showing. This is what sets this test apart from a song that fails at once.
    EXPECT_TRUE(Sound().Opening());
    EXPECT_EQ(PlayerForm().Label7->Caption(), QStringLiteral("B tone    "));
    ASSERT_TRUE(WaitFor([&] { return !boxes.boxes.empty(); }));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title,
              QStringLiteral("Error - %1").arg(PlayerErrorNumber::NoSoundOutput));
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral("MediaPlayer - Cannot play \"")))
        << boxes.boxes[0].text.toStdString();
    EXPECT_FALSE(PlayerForm().Timer1->Enabled());
    EXPECT_EQ(PlayerForm().Text1->Caption(), QStringLiteral("0:00"));
    EXPECT_EQ(PlayerForm().Label7->Caption(), QStringLiteral("Before    "));
    EXPECT_FALSE(PlayerForm().Timer4->Enabled());

    // Auto-play goes on to the next entry, silently.
    boxes.boxes.clear();
    QStringList tried;
    // The songs fail before they end, so attempts are noted from state changes instead of from
    // ended. A song changes state several times, and only a name that differs from the last one
    // noted is added.
    QObject::connect(&Sound(), &MediaPlayer::StateChanged, &Player(), [&] {
        if (!Playing().isEmpty() && (tried.isEmpty() || tried.back() != Playing()))
            tried << Playing();
    });
    SongMenu().Click(Menus::AutoPlay);
    EXPECT_TRUE(WaitFor([&] { return tried.size() >= 4; }, 10000))
        << tried.join(QLatin1Char(',')).toStdString();
    SongMenu().Click(Menus::AutoPlay);
    // The double-click left B, index 1, as the current song, so the attempts start with C and
    // wrap. A fourth attempt shows that a full round of failures does not end Auto Play.
    EXPECT_EQ(tried.mid(0, 4),
              (QStringList{"C tone.mp3", "A tone.mp3", "B tone.mp3", "C tone.mp3"}));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PlayerTest, RepeatSongReplaysTheRightClickedSong)
{
    Start();
    // Set directly, in place of moving the pointer over the entry and right-clicking it.
    PlayerForm().PointedSong = QStringLiteral("C tone.mp3");
    SongMenu().Click(Menus::AutoPlay); // the next song starts, and Auto Play gives way
    SongMenu().Click(Menus::RepeatSong);
    EXPECT_TRUE(SongMenu().Checked(Menus::RepeatSong));
    EXPECT_FALSE(SongMenu().Checked(Menus::AutoPlay));
    // What Auto Play started may end first; from the right-clicked song on, only it plays.
    ASSERT_TRUE(WaitFor([&] { return Playing() == QStringLiteral("C tone.mp3"); }));
    // Cleared once C is playing, so a song that Auto Play had started is no longer in the list
    // when the three repeats are compared.
    ended.clear();
    ASSERT_TRUE(WaitFor([&] { return ended.size() >= 3; }));
    EXPECT_EQ(ended.mid(0, 3), (QStringList{"C tone.mp3", "C tone.mp3", "C tone.mp3"}));
    EXPECT_TRUE(boxes.boxes.empty());

    SongMenu().Click(Menus::RepeatSong); // off: playing stops
    EXPECT_FALSE(SongMenu().Checked(Menus::RepeatSong));
    EXPECT_FALSE(PlayerForm().MenuOpen);
}

TEST_F(BadSongsTest, RepeatOfADeletedSongShowsOneBox)
{
    Start();
    // A name that is not in the folder, as if the file had been deleted after the right click.
    PlayerForm().PointedSong = QStringLiteral("gone.mp3");
    SongMenu().Click(Menus::RepeatSong);
    // Long enough for a repeated attempt to show a second box. With Timer3 off there is no further
    // attempt, although the mode stays marked.
    QTest::qWait(300);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_FALSE(PlayerForm().Timer3->Enabled());
    EXPECT_TRUE(SongMenu().Checked(Menus::RepeatSong)); // the mode stays on
}

TEST_F(PlayerTest, FollowOnMarksExcludeEachOther)
{
    Start();
    MenuArray& menu = SongMenu();
    EXPECT_FALSE(menu.Visible(Menus::RepeatAll));
    EXPECT_FALSE(menu.Enabled(Menus::RepeatAll));
    EXPECT_FALSE(menu.Visible(Menus::Mp3Info));
    struct Step {
        int item;
        bool autoPlay, repeatSong, repeatAll;
    };
    // Each row builds on the one before. Choosing another mode moves the mark, and choosing the
    // marked one again, as the last row does, clears it.
    const Step steps[] = {
        {Menus::AutoPlay, true, false, false},  {Menus::RepeatSong, false, true, false},
        {Menus::RepeatAll, false, false, true}, {Menus::AutoPlay, true, false, false},
        {Menus::AutoPlay, false, false, false},
    };
    for (const Step& s : steps) {
        // Calls the handler directly, because Repeat All is hidden and disabled in the menu and
        // yet has to follow the same rule.
        app->MenusWindow().Get().mnuSongItemClick(s.item);
        EXPECT_EQ(menu.Checked(Menus::AutoPlay), s.autoPlay) << s.item;
        EXPECT_EQ(menu.Checked(Menus::RepeatSong), s.repeatSong) << s.item;
        EXPECT_EQ(menu.Checked(Menus::RepeatAll), s.repeatAll) << s.item;
    }
    Player().StopCommand();
}

TEST_F(PlayerTest, TitleScrollsLikeATicker)
{
    Start();
    // Timer4 is switched on by hand, so the scrolling is tested without a song that could change
    // the title.
    PlayerForm().Label7->SetCaption(QStringLiteral("Song    "));
    PlayerForm().Timer4->SetEnabled(true);
    QSignalSpy ticks(PlayerForm().Timer4, &Timer::Tick);
    ASSERT_TRUE(WaitFor([&] { return ticks.count() >= 1; }));
    // Stopped after the first tick, which moves one character from the front to the back: "Song"
    // with its four spaces becomes "ong", the spaces and "S".
    PlayerForm().Timer4->SetEnabled(false);
    EXPECT_EQ(PlayerForm().Label7->Caption(), QStringLiteral("ong    S"));
}

TEST_F(PlayerTest, HoverFollowsThePointerUntilTheMenuFreezesIt)
{
    Start();
    FileListBox& list = *PlayerForm().File1;
    // The points come from the list's own layout, so they hit the second and third entry whatever
    // the font or row height.
    const QPoint second = list.visualRect(list.model()->index(1, 0)).center();
    const QPoint third = list.visualRect(list.model()->index(2, 0)).center();
    emit list.MouseMove(0, 0, second);
    EXPECT_EQ(PlayerForm().PointedSong, QStringLiteral("B tone.mp3"));
    EXPECT_EQ(list.ToolTipText(), QString()); // details only with the option
    // The empty space below the entries counts as the last entry, while a point beside the list
    // counts as none.
    emit list.MouseMove(0, 0, QPoint(5, list.viewport()->height() - 2)); // below the entries
    EXPECT_EQ(PlayerForm().PointedSong, QStringLiteral("C tone.mp3"));
    emit list.MouseMove(0, 0, QPoint(-10, 5)); // outside the list
    EXPECT_EQ(PlayerForm().PointedSong, QString());

    // Changed while the program runs; the next pointer move has to take it into account.
    app->Options().ToolTipData = true;
    emit list.MouseMove(0, 0, second);
    // Only the start of the time is checked, because the text goes on with the seconds and the
    // size.
    EXPECT_TRUE(list.ToolTipText().startsWith(QStringLiteral("Name=B tone Time=0:")))
        << list.ToolTipText().toStdString();
    EXPECT_TRUE(list.ToolTipText().contains(QStringLiteral(" Size=")));

    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, third);
    EXPECT_TRUE(PlayerForm().MenuOpen);
    EXPECT_EQ(PlayerForm().PointedSong, QStringLiteral("C tone.mp3"));
    // Hiding the popup does not end the freeze. MenuOpen stays set until the left click below, so
    // PointedSong still names the song the menu was opened for.
    test::Form(app->MenusWindow().Get()).mnuSongItem->Menu()->hide();
    emit list.MouseMove(0, 0, second);
    EXPECT_EQ(PlayerForm().PointedSong, QStringLiteral("C tone.mp3")); // frozen
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second);
    EXPECT_FALSE(PlayerForm().MenuOpen);
    emit list.MouseMove(0, 0, second);
    EXPECT_EQ(PlayerForm().PointedSong, QStringLiteral("B tone.mp3"));
}

TEST_F(PlayerTest, CommandLineSongPlaysAtOnce)
{
    const QString song = SongPath(Songs().Path(), QStringLiteral("B tone.mp3"));
    // The current folder is moved away from the songs, so the list can only have found their
    // folder through the path of the song.
    QDir::setCurrent(QDir::tempPath());
    // The path is passed inside a pair of quotes, which must be gone by the time the file is
    // opened.
    Start({QStringLiteral("zelmp3"), QLatin1Char('"') + song + QLatin1Char('"')});
    EXPECT_EQ(Sound().FileName(), song);
    // Here the title keeps its extension, unlike a start from the list, which shows "B tone".
    EXPECT_EQ(PlayerForm().Label7->Caption(), QStringLiteral("B tone.mp3    "));
    EXPECT_EQ(PlayerForm().File1->Path(), Songs().Path());
    EXPECT_FALSE(app->SplashWindow().Get().isVisible());
    EXPECT_TRUE(PlayerForm().Timer1->Enabled());
}

// The command-line song starts before the window's load reads the settings, so it must
// start at the volume the load then gives the bar, not louder for a moment: the level of
// its first sound follows the stored volume.
TEST_F(PlayerTest, CommandLineSongStartsAtTheStoredVolume)
{
    const QString song = SongPath(Songs().Path(), QStringLiteral("C tone.mp3"));
    struct Case {
        const char* stored;
        int volume;
    };
    const Case cases[] = {{"0", 0}, {"-700", -700}, {"-5000", 0}, {"loud", 0}};
    // Filled by the first case, whose volume is 0, and used as the reference for the rest. That
    // case has to stay first.
    std::optional<double> fullLevel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        test::TempFolder out;
        const QString wav = out.File(QStringLiteral("out.wav"));
        // Sends the sound to a WAV file. It has to be in place before Start(), since the song
        // begins during the start.
        const test::ScopedAudioSink capture(test::CaptureOutput(wav));
        MakeSettings(Songs().Path(), QString::fromLatin1(c.stored));
        Start({QStringLiteral("zelmp3"), song});
        EXPECT_EQ(Sound().Volume(), c.volume);
        EXPECT_EQ(PlayerForm().VScroll1->Value(), c.volume);
        ASSERT_TRUE(WaitFor([&] { return !ended.isEmpty(); }));
        app.reset(); // the capture is complete once the player is gone

        // The first quarter second after the encoder's lead-in.
        test::Capture sound = test::ReadCapture(wav);
        // The slice taken below runs from 1/20 s to 3/10 s, so a third of a second is enough. At
        // 44,100 samples per second that is samples 2205 to 13,230 out of at least 14,700.
        ASSERT_GT(sound.left.size(), std::size_t(sound.rate / 3));
        sound.left = std::vector<double>(sound.left.begin() + sound.rate / 20,
                                         sound.left.begin() + sound.rate / 20 + sound.rate / 4);
        double sum = 0;
        for (double sample : sound.left)
            sum += sample * sample;
        // The mean of the squared samples in decibels, that is, the level of the tone in this
        // quarter second.
        const double level = 10 * std::log10(sum / double(sound.left.size()));
        if (!fullLevel)
            fullLevel = level;
        // The volume counts hundredths of a decibel, so -700 must be 7 dB quieter than the first
        // case. A start at full volume that was lowered later would raise the measured level.
        EXPECT_NEAR(level, *fullLevel + c.volume / 100.0, 0.5);
    }
}

TEST_F(PlayerTest, CommandLineSongThatCannotOpenIsReported)
{
    Start({QStringLiteral("zelmp3"), QStringLiteral("/nowhere/gone.mp3")});
    // One box for the one failure, and the program carries on: the window is shown as usual and no
    // time display runs.
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(Player().isVisible());
    EXPECT_FALSE(PlayerForm().Timer1->Enabled());
}

TEST(CommandLineSongTest, OnePairOfQuotesIsStripped)
{
    struct Case {
        QStringList arguments;
        const char* path;
    };
    // Only the outermost pair goes, so a path in two pairs keeps the inner one. A lone quote is no
    // pair and stays, and without an argument the result is empty.
    const Case cases[] = {
        {{"zelmp3"}, ""},
        {{"zelmp3", "\"/music/song.mp3\""}, "/music/song.mp3"},
        {{"zelmp3", "/music/song.mp3"}, "/music/song.mp3"},
        {{"zelmp3", "\"\"/a.mp3\"\""}, "\"/a.mp3\""},
        {{"zelmp3", "\""}, "\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLineSong(c.arguments), QString::fromUtf8(c.path)) << c.path;
}

TEST_F(PlayerTest, SecondStartEndsAtOnce)
{
    Start();
    // Created while the first program still runs. Its Start() must return false and leave both its
    // splash screen and its player window unseen.
    Application second({QStringLiteral("zelmp3")});
    EXPECT_FALSE(second.Start());
    EXPECT_FALSE(second.SplashWindow().Get().isVisible());
    EXPECT_FALSE(second.Player().isVisible());
}

TEST_F(PlayerTest, DeleteSongSendsTheRightClickedFileToTheTrash)
{
    // Works on copies in a folder of its own, because the songs of Songs() are shared with the
    // other tests and must not be deleted.
    test::TempFolder folder;
    QFile::copy(SongPath(Songs().Path(), QStringLiteral("A tone.mp3")),
                folder.File(QStringLiteral("doomed.mp3")));
    QFile::copy(SongPath(Songs().Path(), QStringLiteral("B tone.mp3")),
                folder.File(QStringLiteral("kept.mp3")));
    Start();
    PlayerForm().File1->SetPath(folder.Path());
    // Index 1 is "kept", which differs from the pointed song set below. Deleting the selected or
    // the playing song by mistake would therefore be noticed.
    PlayerForm().File1->SetListIndex(1);
    emit PlayerForm().File1->DblClick(); // "kept" plays; the right-clicked one goes
    PlayerForm().PointedSong = QStringLiteral("doomed.mp3");
    // Queued before the click, because the question is asked and answered while Click() runs.
    boxes.QueueAnswer(MsgResult::Yes);
    SongMenu().Click(Menus::DeleteSong);
    EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("doomed.mp3"))));
    EXPECT_EQ(PlayerForm().File1->ListCount(), 1);
    EXPECT_EQ(PlayerForm().List1->ListCount(), 3); // still the start folder's: refilled by Refresh
    // The freedesktop trash lies under XDG_DATA_HOME, with the deleted files in its "files"
    // folder.
    const QString trash = QString::fromUtf8(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Trash");
    EXPECT_TRUE(QFile::exists(trash + QStringLiteral("/files/doomed.mp3")));

    SongMenu().Click(Menus::Refresh);
    EXPECT_EQ(PlayerForm().List1->ListCount(), 1);

    PlayerForm().PointedSong.clear();
    // The count so far includes the question answered above, so the check below compares with it
    // instead of with zero.
    const size_t asked = boxes.boxes.size();
    SongMenu().Click(Menus::DeleteSong); // nothing pointed: nothing asked, nothing deleted
    EXPECT_EQ(boxes.boxes.size(), asked);
    EXPECT_TRUE(QFile::exists(folder.File(QStringLiteral("kept.mp3"))));
}

TEST_F(PlayerTest, Mp3FolderUsesThePickerAndKeepsTheFolderOnCancel)
{
    test::TempFolder other;
    test::WriteBytes(other.File(QStringLiteral("x.mp3")), "x");
    Start();
    // Set on the options window itself, which the folder command goes by when it chooses between
    // its ways of asking.
    test::Form(app->OptionsWindow()).Check3->SetValue(1); // "Browse For Folder Dialog"
    // No folder is queued, and the recorder answers such a request as cancelled. The request is
    // still recorded, so its title and its starting folder can be checked.
    Player().Mp3FolderCommand();                          // cancelled
    ASSERT_EQ(boxes.folderRequests.size(), 1u);
    EXPECT_EQ(boxes.folderRequests[0].title, QStringLiteral("Select Mp3 Path"));
    EXPECT_EQ(boxes.folderRequests[0].start, Songs().Path());
    EXPECT_EQ(PlayerForm().File1->Path(), Songs().Path());
    // With a folder queued, the same command now has an answer and has to move the list there.
    boxes.QueueFolder(other.Path());
    Player().Mp3FolderCommand();
    EXPECT_EQ(PlayerForm().File1->Path(), other.Path());
}

TEST_F(PlayerTest, TheTimeDisplayShowsTheLongestTimesWholeInItsBox)
{
    Start();
    FitLabel& display = *PlayerForm().Text1;
    // Taken before the texts change, so the last check can show that the box kept its size and
    // only the text was fitted to it.
    const QSize box = display.size();
    // From the idle display up to hours on both sides; the longest text has to fit in width and in
    // height.
    for (const char* text : {"0:00/0:00", "12:34/59:59", "9:59:59/9:59:59"}) {
        display.SetCaption(QString::fromLatin1(text));
        EXPECT_LE(QFontMetricsF(display.font()).horizontalAdvance(display.Caption()),
                  display.contentsRect().width())
            << text;
        EXPECT_LE(QFontMetricsF(display.font()).height(), display.contentsRect().height());
    }
    EXPECT_EQ(display.size(), box);
}

TEST_F(PlayerTest, ShapedButtonClickThroughReachesTheSameCommand)
{
    Start();
    PlayerForm().File1->SetListIndex(0);
    // The clicks go to the native window, not to a widget, so it is the normal mouse delivery that
    // decides which control lies under the point.
    QWindow* window = Player().windowHandle();
    ASSERT_TRUE(window);
    QSignalSpy labelClicks(PlayerForm().Label1, &FormLabel::Click);
    QSignalSpy buttonClicks(PlayerForm().bPlay, &PictureBox::Click);
    // The top left corner of the button's rectangle lies outside its drawn shape, so a click there
    // has to fall through to Label1.
    const QPoint corner = PlayerForm().bPlay->mapTo(&Player(), QPoint(0, 0));
    QTest::mouseClick(window, Qt::LeftButton, {}, corner);
    const QPoint middle = PlayerForm().bPlay->mapTo(&Player(), PlayerForm().bPlay->rect().center());
    QTest::mouseClick(window, Qt::LeftButton, {}, middle);
    EXPECT_EQ(labelClicks.count(), 1);  // the cut-away corner: the hot spot beneath
    EXPECT_EQ(buttonClicks.count(), 1); // the drawn middle: the button
    EXPECT_EQ(Playing(), QStringLiteral("A tone.mp3"));
}

} // namespace
} // namespace zel
