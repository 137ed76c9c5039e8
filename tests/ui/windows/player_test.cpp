#include "app/application.h"
#include "base/datapaths.h"
#include "base/helpers.h"
#include "base/messages.h"
#include "base/settings.h"
#include "base/timer.h"
#include "player/handoff.h"
#include "player/songstart.h"
#include "sound/mediaplayer.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/inputcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/controls/vkeys.h"
#include "ui/windows/frmoptions.h"
#include "ui/windows/menus.h"
#include "ui/windows/mp3frm.h"
#include "ui/windows/splash.h"

#include "support/childprocess.h"
#include "support/fixtures.h"
#include "support/localsocket.h"
#include "support/runningapp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zel {
namespace {

using test::WaitFor;

const QString Section = QString::fromLatin1(SettingsSection);

// Three short real songs, made once for the whole test program.
const test::SongFolder& Songs()
{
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

// A WAV file of `seconds` of silence at 8 kHz, 8 bits, mono, written sparse: its length
// is in its header, and the disk holds next to nothing of it.
void WriteLongSilence(const QString& path, int seconds)
{
    constexpr quint32 Rate = 8000;
    const quint32 data = Rate * quint32(seconds);
    QByteArray header;
    const auto add32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            header += char((v >> (8 * i)) & 0xff);
    };
    const auto add16 = [&](quint16 v) {
        header += char(v & 0xff);
        header += char(v >> 8);
    };
    header += "RIFF";
    add32(36 + data);
    header += "WAVEfmt ";
    add32(16);
    add16(1); // PCM
    add16(1); // mono
    add32(Rate);
    add32(Rate); // bytes a second
    add16(1);
    add16(8);
    header += "data";
    add32(data);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(header), header.size());
    ASSERT_TRUE(file.resize(header.size() + qint64(data)));
}

// The player started on the three songs.
class PlayerTest : public test::RunningApp {
protected:
    QString StartFolder() const override { return Songs().Path(); }

    MenuArray& SongMenu() { return *test::Form(app->MenusWindow().Get()).mnuSongItem; }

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
    EXPECT_FALSE(QFile::exists(SettingsFile()));
    EXPECT_EQ(PlayerForm().File1->Path(), Songs().Path());
    EXPECT_EQ(PlayerForm().File1->ListCount(), 3);
    EXPECT_EQ(PlayerForm().List1->List(0), QStringLiteral("A tone"));
    EXPECT_TRUE(Player().isVisible());
    EXPECT_FALSE(app->SplashWindow().Get().isVisible());

    PlayerForm().VScroll1->SetValue(-500);
    Player().ExitCommand();
    EXPECT_TRUE(app->Quitting());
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
    const Case cases[] = {
        {"-500", -500}, {"0", 0}, {"", 0}, {"abc", 0}, {"300", 0}, {"-5000", 0}, {" -20 ", -20},
    };
    for (const Case& c : cases) {
        MakeSettings(Songs().Path(), QString::fromLatin1(c.stored));
        Start();
        EXPECT_EQ(PlayerForm().VScroll1->Value(), c.bar) << c.stored;
        EXPECT_EQ(Sound().Volume(), c.bar) << c.stored;
        app.reset();
    }
}

TEST_F(PlayerTest, StoredFolderIsUsedOnlyWhenItHoldsFiles)
{
    test::TempFolder empty;
    test::TempFolder other;
    test::WriteBytes(other.File(QStringLiteral("x.mp3")), "x");
    struct Case {
        QString stored;
        QString shown;
    };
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
    emit PlayerForm().File1->DblClick();
    EXPECT_EQ(Playing(), QStringLiteral("B tone.mp3"));
    EXPECT_EQ(PlayerForm().Label7->Caption(), QStringLiteral("B tone    "));
    EXPECT_TRUE(PlayerForm().Timer1->Enabled());
    EXPECT_TRUE(PlayerForm().Timer4->Enabled());
    EXPECT_EQ(ControllerState().CurrentIndex, 1);
    EXPECT_TRUE(
        WaitFor([&] { return PlayerForm().Text1->Caption() == QStringLiteral("0:00/0:01"); }));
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
    ASSERT_TRUE(test::MakeMp3(song, 4.0));
    Start();
    zel::Player& player = Controller();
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
    int wrong = 0;
    qint64 behindSince = -1;
    QStringList shown;
    while (clock.elapsed() < 2600) {
        QTest::qWait(5);
        const double position = Sound().CurrentPosition();
        const QString caption = form.Text1->Caption();
        if (shown.isEmpty() || shown.last() != caption)
            shown << caption;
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

    Sound().SetVolume(-700); // as another window does
    EXPECT_TRUE(WaitFor([&] { return form.VScroll1->Value() == -700; }, 100));
    const int place = form.HScroll1->Value();
    form.HScroll1->SetValue(place == 0 ? 1 : 0); // a click on the track
    EXPECT_TRUE(WaitFor([&] { return form.HScroll1->Value() == place; }, 100));

    player.PauseToggle();
    QTest::qWait(100);
    const QString held = form.Text1->Caption();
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
    const Case cases[] = {
        {0, false, QStringLiteral("C tone.mp3")}, {2, true, QStringLiteral("A tone.mp3")},
        {0, true, QStringLiteral("B tone.mp3")},  {1, false, QStringLiteral("A tone.mp3")},
        {-1, true, QStringLiteral("A tone.mp3")},
    };
    for (const Case& c : cases) {
        PlayerForm().File1->SetListIndex(c.selected);
        if (c.next)
            Controller().NextCommand();
        else
            Controller().PreviousCommand();
        EXPECT_EQ(Playing(), c.plays) << c.selected << (c.next ? " next" : " previous");
        EXPECT_EQ(ControllerState().CurrentIndex, PlayerForm().File1->ListIndex());
    }
    Controller().StopCommand();
    PlayerForm().File1->SetListIndex(-1);
    const QString before = Playing();
    Controller().PreviousCommand();
    Controller().PlayCommand();
    EXPECT_EQ(Playing(), before); // nothing selected: nothing happens
    EXPECT_FALSE(PlayerForm().Timer1->Enabled());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PlayerTest, PauseToggleAndStop)
{
    Start();
    PlayerForm().File1->SetListIndex(0);
    Controller().PlayCommand();
    Controller().PauseToggle();
    EXPECT_EQ(ControllerState().PlayState, QStringLiteral("Paused"));
    Controller().PauseToggle();
    EXPECT_EQ(ControllerState().PlayState, QStringLiteral("Playing"));

    // Stop during Auto Play: nothing follows the stopped song.
    SongMenu().Click(Menus::AutoPlay);
    ASSERT_TRUE(WaitFor([&] { return !ControllerState().AutoPlaySong->Enabled(); }));
    Controller().StopCommand();
    EXPECT_FALSE(PlayerForm().Timer1->Enabled());
    EXPECT_FALSE(PlayerForm().Timer4->Enabled());
    EXPECT_EQ(PlayerForm().Text1->Caption(), QStringLiteral("0:00/0:00"));
    EXPECT_EQ(PlayerForm().Label7->Caption(), QString());
    EXPECT_EQ(PlayerForm().HScroll1->Value(), PlayerForm().HScroll1->Min());
    EXPECT_EQ(Controller().Following(), FollowOn::None);
    for (int item : {Menus::AutoPlay, Menus::RepeatSong, Menus::RepeatAll})
        EXPECT_FALSE(SongMenu().Checked(item)) << item;
}

TEST_F(PlayerTest, EndOfSongResetsTheDisplay)
{
    Start();
    PlayerForm().File1->SetListIndex(0);
    Controller().PlayCommand();
    ASSERT_TRUE(WaitFor([&] { return ended.size() == 1; }));
    QTest::qWait(50);
    EXPECT_EQ(ended.size(), 1); // once per song
    EXPECT_FALSE(PlayerForm().Timer1->Enabled());
    EXPECT_FALSE(PlayerForm().Timer4->Enabled());
    EXPECT_EQ(PlayerForm().Text1->Caption(), QStringLiteral("0:00/0:00"));
    EXPECT_FALSE(PlayerForm().Label7->Caption().isEmpty()); // the title keeps its last text
    EXPECT_FALSE(ControllerState().AutoPlaySong->Enabled());
}

TEST_F(PlayerTest, AutoPlayRunsThroughTheFolderAndWraps)
{
    Start();
    PlayerForm().File1->SetListIndex(1);
    SongMenu().Click(Menus::AutoPlay); // the next song starts at once
    EXPECT_TRUE(SongMenu().Checked(Menus::AutoPlay));
    ASSERT_TRUE(WaitFor([&] { return ended.size() >= 4; }));
    SongMenu().Click(Menus::AutoPlay);
    EXPECT_EQ(ended.mid(0, 4),
              (QStringList{"C tone.mp3", "A tone.mp3", "B tone.mp3", "C tone.mp3"}));
    EXPECT_EQ(PlayerForm().Label7->Caption().trimmed().size(), 6);

    EXPECT_FALSE(SongMenu().Checked(Menus::AutoPlay));
    EXPECT_FALSE(ControllerState().AutoPlaySong->Enabled());
    EXPECT_TRUE(boxes.boxes.empty());
}

class BadSongsTest : public PlayerTest {
protected:
    QString StartFolder() const override { return folder.Path(); }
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
    ControllerState().CurrentIndex = 2; // the next song is the first, a broken one
    SongMenu().Click(Menus::AutoPlay);
    ASSERT_TRUE(WaitFor([&] { return Playing() == QStringLiteral("2 good.mp3"); }));
    EXPECT_TRUE(boxes.boxes.empty());
    // After the good song the two broken ones are skipped and it plays again.
    ASSERT_TRUE(WaitFor([&] { return ended.size() >= 2; }, 10000));
    EXPECT_EQ(ended.mid(0, 2), (QStringList{"2 good.mp3", "2 good.mp3"}));
    EXPECT_TRUE(boxes.boxes.empty());
    SongMenu().Click(Menus::AutoPlay);
}

// Opening a song stops the one before, so a start that fails leaves nothing shown as
// playing: not the last song's title, still scrolling, nor its time, nor a seek bar
// filled with one thumb as a range of nothing draws it.
TEST_F(BadSongsTest, AFailedStartShowsNothingPlaying)
{
    Start();
    Mp3FrmForm& form = PlayerForm();
    const QString broken = folder.File(QStringLiteral("1 broken.mp3"));
    struct Case {
        const char* how;
        std::function<void()> start;
    };
    const Case cases[] = {
        {"double-click",
         [&] {
             form.File1->SetListIndex(0);
             emit form.File1->DblClick();
         }},
        {"play button",
         [&] {
             form.File1->SetListIndex(0);
             Controller().PlayCommand();
         }},
        {"Enter",
         [&] {
             form.File1->SetListIndex(0);
             emit form.File1->KeyDown(VKey::Return, 0);
         }},
        {"handed over", [&] { Controller().StartSong(SongStart::HandedOver(broken)); }},
        {"repeat",
         [&] {
             form.PointedSong = QStringLiteral("1 broken.mp3");
             Player().SwitchRepeatSong();
             QTest::qWait(100); // its replay comes two ticks later
             Player().SwitchRepeatSong();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(Controller().StartSong(SongStart::Button(
            folder.File(QStringLiteral("2 good.mp3")), QStringLiteral("2 good.mp3"))));
        ASSERT_FALSE(form.Label7->Caption().isEmpty());
        c.start();
        QTest::qWait(50); // a tick of the time display or the title would come by now
        EXPECT_TRUE(form.Label7->Caption().isEmpty()) << form.Label7->Caption().toStdString();
        EXPECT_FALSE(form.Timer4->Enabled());
        EXPECT_FALSE(form.Timer1->Enabled());
        EXPECT_EQ(form.HScroll1->Max(), form.HScroll1->Min()); // an empty bar
        EXPECT_TRUE(form.Text1->Caption().startsWith(QStringLiteral("0:00")));
    }
}

TEST_F(BadSongsTest, DoubleClickOnABrokenSongShowsTheErrorBox)
{
    Start();
    PlayerForm().File1->SetListIndex(0);
    emit PlayerForm().File1->DblClick();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].title.startsWith(QStringLiteral("Error - ")));
    EXPECT_FALSE(PlayerForm().Timer1->Enabled());
    EXPECT_EQ(PlayerForm().Text1->Caption(), QStringLiteral("0:00"));
}

// A start whose song fails to open only after the start's steps have returned (here an
// output that fails on the song's first sound, a tenth of a second in) gets the box and
// the clean-up of that start, as a song that cannot open at once does.
TEST_F(PlayerTest, LateOpeningFailuresGetTheirStartsOwnHandling)
{
    const test::ScopedAudioSink failing(test::LateFailingOutput());
    Start();
    PlayerForm().Label7->SetCaption(QStringLiteral("Before    "));
    PlayerForm().File1->SetListIndex(1);
    emit PlayerForm().File1->DblClick();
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
    EXPECT_EQ(PlayerForm().Label7->Caption(), QString()); // nothing shown as playing
    EXPECT_FALSE(PlayerForm().Timer4->Enabled());

    // Auto-play goes on to the next entry, silently, and gives up after a pass.
    boxes.boxes.clear();
    QStringList tried;
    QObject::connect(&Sound(), &MediaPlayer::StateChanged, &Player(), [&] {
        if (!Playing().isEmpty() && (tried.isEmpty() || tried.back() != Playing()))
            tried << Playing();
    });
    SongMenu().Click(Menus::AutoPlay);
    EXPECT_TRUE(WaitFor([&] { return tried.size() >= 3; }, 10000))
        << tried.join(QLatin1Char(',')).toStdString();
    QTest::qWait(Player::AutoPlayRestMs + 1000);
    EXPECT_EQ(tried, (QStringList{"C tone.mp3", "A tone.mp3", "B tone.mp3"}));
    EXPECT_FALSE(ControllerState().AutoPlaySong->Enabled());
    EXPECT_TRUE(boxes.boxes.empty());
}

// Five songs, none of which plays.
class UnplayableSongsTest : public PlayerTest {
protected:
    QString StartFolder() const override { return folder.Path(); }
    void SetUp() override
    {
        for (int i = 1; i <= 5; ++i)
            test::WriteBytes(folder.File(QStringLiteral("%1 broken.mp3").arg(i)),
                             QByteArray(3000, 'x'));
        PlayerTest::SetUp();
    }
    test::TempFolder folder;
};

// Auto-play tries each song once, resting between the tries instead of trying again at
// every tick of its timer, and gives up once a whole pass found nothing to play.
TEST_F(UnplayableSongsTest, AutoPlayRestsBetweenTriesAndGivesUpAfterAPass)
{
    Start();
    PlayerState& state = ControllerState();
    QElapsedTimer clock;
    clock.start();
    QList<int> tried;
    QList<qint64> at;
    SongMenu().Click(Menus::AutoPlay);
    const bool gaveUp = WaitFor(
        [&] {
            if (tried.isEmpty() ? state.CurrentIndex != 0 : state.CurrentIndex != tried.last()) {
                tried << state.CurrentIndex;
                at << clock.elapsed();
            }
            return !state.AutoPlaySong->Enabled();
        },
        5 * Player::AutoPlayRestMs + 10000);
    ASSERT_TRUE(gaveUp) << tried.size() << " tries";
    EXPECT_EQ(tried, (QList<int>{1, 2, 3, 4, 0}));
    for (int i = 1; i < at.size(); ++i)
        EXPECT_GE(at[i] - at[i - 1], Player::AutoPlayRestMs - 50) << "before try " << i;
    QTest::qWait(Player::AutoPlayRestMs + 200);
    EXPECT_EQ(tried.size(), 5);
    EXPECT_EQ(state.CurrentIndex, 0);
    EXPECT_TRUE(SongMenu().Checked(Menus::AutoPlay)); // the mode stays for the next song
    EXPECT_TRUE(boxes.boxes.empty());
}

// Stop ends the search: a folder with songs that play, chosen afterwards, does not start
// one by itself.
TEST_F(UnplayableSongsTest, StopEndsAutoPlaysSearch)
{
    Start();
    SongMenu().Click(Menus::AutoPlay);
    ASSERT_TRUE(WaitFor([&] { return ControllerState().CurrentIndex != 0; })); // the first try
    Controller().StopCommand();
    EXPECT_FALSE(SongMenu().Checked(Menus::AutoPlay));
    Controller().ShowFolder(Songs().Path()); // "Set Path"
    QTest::qWait(Player::AutoPlayRestMs + 500);
    EXPECT_TRUE(Sound().FileName().isEmpty()) << Playing().toStdString();
    EXPECT_FALSE(ControllerState().AutoPlaySong->Enabled());
}

TEST_F(PlayerTest, RepeatSongReplaysTheRightClickedSong)
{
    Start();
    PlayerForm().PointedSong = QStringLiteral("C tone.mp3");
    SongMenu().Click(Menus::AutoPlay); // the next song starts, and Auto Play gives way
    SongMenu().Click(Menus::RepeatSong);
    EXPECT_TRUE(SongMenu().Checked(Menus::RepeatSong));
    EXPECT_FALSE(SongMenu().Checked(Menus::AutoPlay));
    // What Auto Play started may end first; from the right-clicked song on, only it plays,
    // under its own title.
    ASSERT_TRUE(WaitFor([&] { return Playing() == QStringLiteral("C tone.mp3"); }));
    const QString title = PlayerForm().Label7->Caption(); // scrolled on by a tick or two
    EXPECT_TRUE(title.size() == 10 && (title + title).contains(QStringLiteral("C tone    ")))
        << title.toStdString();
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
    PlayerForm().PointedSong = QStringLiteral("gone.mp3");
    SongMenu().Click(Menus::RepeatSong);
    QTest::qWait(300);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_FALSE(ControllerState().Timer3->Enabled());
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
    const Step steps[] = {
        {Menus::AutoPlay, true, false, false},  {Menus::RepeatSong, false, true, false},
        {Menus::RepeatAll, false, false, true}, {Menus::AutoPlay, true, false, false},
        {Menus::AutoPlay, false, false, false},
    };
    for (const Step& s : steps) {
        app->MenusWindow().Get().mnuSongItemClick(s.item);
        EXPECT_EQ(menu.Checked(Menus::AutoPlay), s.autoPlay) << s.item;
        EXPECT_EQ(menu.Checked(Menus::RepeatSong), s.repeatSong) << s.item;
        EXPECT_EQ(menu.Checked(Menus::RepeatAll), s.repeatAll) << s.item;
    }
    Controller().StopCommand();
}

TEST_F(PlayerTest, TitleScrollsLikeATicker)
{
    Start();
    PlayerForm().Label7->SetCaption(QStringLiteral("Song    "));
    PlayerForm().Timer4->SetEnabled(true);
    QSignalSpy ticks(PlayerForm().Timer4, &Timer::Tick);
    ASSERT_TRUE(WaitFor([&] { return ticks.count() >= 1; }));
    PlayerForm().Timer4->SetEnabled(false);
    EXPECT_EQ(PlayerForm().Label7->Caption(), QStringLiteral("ong    S"));
}

TEST_F(PlayerTest, HoverFollowsThePointerUntilTheMenuFreezesIt)
{
    Start();
    FileListBox& list = *PlayerForm().File1;
    const QPoint second = list.visualRect(list.model()->index(1, 0)).center();
    const QPoint third = list.visualRect(list.model()->index(2, 0)).center();
    emit list.MouseMove(0, 0, second);
    EXPECT_EQ(PlayerForm().PointedSong, QStringLiteral("B tone.mp3"));
    EXPECT_EQ(list.ToolTipText(), QString()); // details only with the option
    emit list.MouseMove(0, 0, QPoint(5, list.viewport()->height() - 2)); // below the entries
    EXPECT_EQ(PlayerForm().PointedSong, QStringLiteral("C tone.mp3"));
    emit list.MouseMove(0, 0, QPoint(-10, 5)); // outside the list
    EXPECT_EQ(PlayerForm().PointedSong, QString());

    test::Form(app->OptionsWindow()).Check2->SetValue(1); // "Tool Tip Data"
    emit list.MouseMove(0, 0, second);
    EXPECT_TRUE(list.ToolTipText().startsWith(QStringLiteral("Name=B tone Time=0:")))
        << list.ToolTipText().toStdString();
    EXPECT_TRUE(list.ToolTipText().contains(QStringLiteral(" Size=")));

    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, third);
    EXPECT_TRUE(PlayerForm().MenuOpen);
    EXPECT_EQ(PlayerForm().PointedSong, QStringLiteral("C tone.mp3"));
    test::Form(app->MenusWindow().Get()).mnuSongItem->Menu()->hide();
    emit list.MouseMove(0, 0, second);
    EXPECT_EQ(PlayerForm().PointedSong, QStringLiteral("C tone.mp3")); // frozen
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second);
    EXPECT_FALSE(PlayerForm().MenuOpen);
    emit list.MouseMove(0, 0, second);
    EXPECT_EQ(PlayerForm().PointedSong, QStringLiteral("B tone.mp3"));
}

// Counts the openings of a file from the moment it is made: each opening is told by
// inotify, with its closing between two of them, so that two in a row are not folded into
// one.
class FileOpenings {
public:
    explicit FileOpenings(const QString& path)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0)
            ::inotify_add_watch(fd_, QFile::encodeName(path).constData(),
                                IN_OPEN | IN_CLOSE_NOWRITE);
    }
    ~FileOpenings()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileOpenings(const FileOpenings&) = delete;
    FileOpenings& operator=(const FileOpenings&) = delete;

    bool Watching() const { return fd_ >= 0; }
    // The openings told since the last call.
    int Count()
    {
        int openings = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN)
                    ++openings;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return openings;
    }

private:
    int fd_;
};

// The hover details cost a read of the song: one for each move of the pointer over it.
TEST_F(PlayerTest, AHoverReadsTheSongOnce)
{
    Start();
    test::Form(app->OptionsWindow()).Check2->SetValue(1); // "Tool Tip Data"
    FileListBox& list = *PlayerForm().File1;
    FileOpenings openings(Songs().File(QStringLiteral("B tone.mp3")));
    ASSERT_TRUE(openings.Watching());
    for (int move = 0; move < 2; ++move) {
        emit list.MouseMove(0, 0, list.visualRect(list.model()->index(1, 0)).center());
        EXPECT_TRUE(list.ToolTipText().startsWith(QStringLiteral("Name=B tone Time=0:")))
            << list.ToolTipText().toStdString();
        EXPECT_EQ(openings.Count(), 1) << "move " << move;
    }
}

TEST_F(PlayerTest, CommandLineSongPlaysAtOnce)
{
    const QString song = SongPath(Songs().Path(), QStringLiteral("B tone.mp3"));
    QDir::setCurrent(QDir::tempPath());
    Start({QStringLiteral("zelmp3"), QLatin1Char('"') + song + QLatin1Char('"')});
    EXPECT_EQ(Sound().FileName(), song);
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
    std::optional<double> fullLevel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        test::TempFolder out;
        const QString wav = out.File(QStringLiteral("out.wav"));
        const test::ScopedAudioSink capture(test::CaptureOutput(wav));
        MakeSettings(Songs().Path(), QString::fromLatin1(c.stored));
        Start({QStringLiteral("zelmp3"), song});
        EXPECT_EQ(Sound().Volume(), c.volume);
        EXPECT_EQ(PlayerForm().VScroll1->Value(), c.volume);
        ASSERT_TRUE(WaitFor([&] { return !ended.isEmpty(); }));
        app.reset(); // the capture is complete once the player is gone

        // The first quarter second after the encoder's lead-in.
        test::Capture sound = test::ReadCapture(wav);
        ASSERT_GT(sound.left.size(), std::size_t(sound.rate / 3));
        sound.left = std::vector<double>(sound.left.begin() + sound.rate / 20,
                                         sound.left.begin() + sound.rate / 20 + sound.rate / 4);
        double sum = 0;
        for (double sample : sound.left)
            sum += sample * sample;
        const double level = 10 * std::log10(sum / double(sound.left.size()));
        if (!fullLevel)
            fullLevel = level;
        EXPECT_NEAR(level, *fullLevel + c.volume / 100.0, 0.5);
    }
}

TEST_F(PlayerTest, CommandLineSongThatCannotOpenIsReported)
{
    Start({QStringLiteral("zelmp3"), QStringLiteral("/nowhere/gone.mp3")});
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(Player().isVisible());
    EXPECT_FALSE(PlayerForm().Timer1->Enabled());
}

// Later starts of the program handing their songs over one after the other, as other
// processes do: each song a connection of its own, waiting for the player's answer.
class LaterStarts {
public:
    explicit LaterStarts(const QStringList& songs)
    {
        const QString socket = HandOffPath();
        pid_ = test::StartChild([socket, songs] {
            for (const QString& song : songs) {
                const int fd = test::ConnectLocal(socket);
                if (fd < 0)
                    std::_Exit(1);
                test::SendAll(fd, test::HandOffRequest(QFile::encodeName(song)));
                const QByteArray answer = test::ReadUntilClosed(fd, 5000);
                ::close(fd);
                if (answer.size() != 1)
                    std::_Exit(2);
            }
        });
    }

    // Whether all of them have ended, asked without waiting: the player that answers them
    // runs in this process.
    bool Ended()
    {
        int status = 0;
        if (!status_ && pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = status;
        return status_.has_value();
    }
    // Whether each was answered.
    bool Answered() const { return status_ && WIFEXITED(*status_) && WEXITSTATUS(*status_) == 0; }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// A song from outside (the command line, a later start) becomes the list's place, so that
// play, previous and next go on from it.
TEST_F(PlayerTest, ASongFromOutsideBecomesTheListsPlace)
{
    const QString song = SongPath(Songs().Path(), QStringLiteral("B tone.mp3"));
    test::TempFolder elsewhere;
    for (const char* way : {"command line", "hand-off", "command line, relative"}) {
        SCOPED_TRACE(way);
        QDir::setCurrent(elsewhere.Path());
        const QString how = QString::fromLatin1(way);
        if (how == QStringLiteral("command line")) {
            Start({QStringLiteral("zelmp3"), song});
        } else if (how == QStringLiteral("hand-off")) {
            Start();
            LaterStarts later({song});
            ASSERT_TRUE(WaitFor([&] { return later.Ended(); }));
            ASSERT_TRUE(later.Answered());
            ASSERT_TRUE(WaitFor([&] { return Sound().FileName() == song; }));
        } else {
            // The list would show the stored folder, were the name not taken as the
            // working folder's.
            test::WriteBytes(elsewhere.File(QStringLiteral("other.mp3")), "not a song");
            Store(QStringLiteral("Mp3Path"), elsewhere.Path());
            QDir::setCurrent(Songs().Path());
            Start({QStringLiteral("zelmp3"), QStringLiteral("B tone.mp3")});
        }
        EXPECT_EQ(PlayerForm().File1->Path(), Songs().Path());
        EXPECT_EQ(PlayerForm().File1->ListIndex(), 1);
        EXPECT_EQ(ControllerState().CurrentIndex, 1);
        Controller().NextCommand();
        EXPECT_EQ(Playing(), QStringLiteral("C tone.mp3"));
        app.reset();
    }
}

// Answers every box as a person would: it stays open for a while, and the program's events
// run meanwhile, as they do under a real box, which runs an event loop of its own.
class BoxesThatStayOpen : public MessageService {
public:
    MsgResult Show(const MessageRequest& request) override
    {
        texts.push_back(request.text);
        ++open_;
        deepest = std::max(deepest, open_);
        do {
            QTest::qWait(20);
        } while (keepOpen && keepOpen());
        --open_;
        return MsgResult::Ok;
    }
    QString ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }

    std::function<bool()> keepOpen;
    std::vector<QString> texts;
    int deepest = 0;

private:
    int open_ = 0;
};

// A file manager starts the program once for each file selected; each start hands its song
// over. A hundred that cannot play must not stack a hundred boxes, each inside the last one.
TEST_F(PlayerTest, UnplayableHandOffsOpenOneBoxAtATime)
{
    constexpr int count = 100;
    BoxesThatStayOpen slow;
    const ScopedMessageService scope(slow);
    Start();
    QStringList missing;
    for (int i = 1; i <= count; ++i)
        missing << Songs().File(QStringLiteral("gone %1.mp3").arg(i));
    // The first box stays open until every later start has been answered.
    LaterStarts later(missing);
    slow.keepOpen = [&] { return !later.Ended(); };
    ASSERT_TRUE(WaitFor([&] { return !slow.texts.empty(); }, 10000));
    ASSERT_TRUE(WaitFor([&] { return later.Ended(); }, 60000));
    slow.keepOpen = nullptr;
    QTest::qWait(300); // the last requests taken, the last box closed

    EXPECT_TRUE(later.Answered());
    EXPECT_EQ(slow.deepest, 1);
    // The first box, then one for all that failed while it was open.
    ASSERT_EQ(slow.texts.size(), 2u);
    EXPECT_TRUE(slow.texts[0].contains(QStringLiteral("gone 1.mp3")))
        << slow.texts[0].toStdString();
    EXPECT_TRUE(slow.texts[1].contains(QStringLiteral("gone %1.mp3").arg(count)))
        << slow.texts[1].toStdString();
    EXPECT_TRUE(slow.texts[1].endsWith(
        QStringLiteral("%1 more songs could not be played either.").arg(count - 2)))
        << slow.texts[1].toStdString();

    // The player is still itself: it takes a song, and it leaves saving as "X" does.
    const QString song = SongPath(Songs().Path(), QStringLiteral("A tone.mp3"));
    LaterStarts one({song});
    EXPECT_TRUE(WaitFor([&] { return one.Ended() && Sound().FileName() == song; }));
    Controller().SetVolume(-300);
    Player().ExitCommand();
    EXPECT_EQ(Stored(QStringLiteral("Mp3Path")), Songs().Path());
    EXPECT_EQ(Stored(QStringLiteral("Volume")), QStringLiteral("-300"));
}

TEST(CommandLineSongTest, OnePairOfQuotesIsStripped)
{
    struct Case {
        QStringList arguments;
        const char* path;
    };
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
    Application second({QStringLiteral("zelmp3")});
    EXPECT_FALSE(second.Start());
    EXPECT_FALSE(second.SplashWindow().Get().isVisible());
    EXPECT_FALSE(second.PlayerWindow().isVisible());
}

TEST_F(PlayerTest, DeleteSongSendsTheRightClickedFileToTheTrash)
{
    test::TempFolder folder;
    QFile::copy(SongPath(Songs().Path(), QStringLiteral("A tone.mp3")),
                folder.File(QStringLiteral("doomed.mp3")));
    QFile::copy(SongPath(Songs().Path(), QStringLiteral("B tone.mp3")),
                folder.File(QStringLiteral("kept.mp3")));
    Start();
    PlayerForm().File1->SetPath(folder.Path());
    PlayerForm().File1->SetListIndex(1);
    emit PlayerForm().File1->DblClick(); // "kept" plays; the right-clicked one goes
    PlayerForm().PointedSong = QStringLiteral("doomed.mp3");
    boxes.QueueAnswer(MsgResult::Yes);
    SongMenu().Click(Menus::DeleteSong);
    EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("doomed.mp3"))));
    EXPECT_EQ(PlayerForm().File1->ListCount(), 1);
    EXPECT_EQ(PlayerForm().List1->ListCount(), 3); // still the start folder's: refilled by Refresh
    const QString trash = QString::fromUtf8(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Trash");
    EXPECT_TRUE(QFile::exists(trash + QStringLiteral("/files/doomed.mp3")));

    SongMenu().Click(Menus::Refresh);
    EXPECT_EQ(PlayerForm().List1->ListCount(), 1);

    PlayerForm().PointedSong.clear();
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
    test::Form(app->OptionsWindow()).Check3->SetValue(1); // "Browse For Folder Dialog"
    Player().Mp3FolderCommand();                          // cancelled
    ASSERT_EQ(boxes.folderRequests.size(), 1u);
    EXPECT_EQ(boxes.folderRequests[0].title, QStringLiteral("Select Mp3 Path"));
    EXPECT_EQ(boxes.folderRequests[0].start, Songs().Path());
    EXPECT_EQ(PlayerForm().File1->Path(), Songs().Path());
    boxes.QueueFolder(other.Path());
    Player().Mp3FolderCommand();
    EXPECT_EQ(PlayerForm().File1->Path(), other.Path());
}

// The seek bar's range is the song's length whatever the length: past nine hours (more
// than 16 bits of seconds) too, and a short song's again after it.
TEST_F(PlayerTest, TheSeekBarsRangeFollowsEverySong)
{
    test::TempFolder folder;
    const QString night = folder.File(QStringLiteral("Long night.wav"));
    WriteLongSilence(night, 40000);
    const QString tone = SongPath(Songs().Path(), QStringLiteral("A tone.mp3"));
    Start();
    ScrollBar& bar = *PlayerForm().HScroll1;
    for (const auto& [path, length] : {std::pair{night, 40000}, std::pair{tone, 1}}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(Controller().StartSong(SongStart::Button(path, FileNameOf(path))));
        // Captured by copy: clang 14 cannot capture a structured binding.
        EXPECT_TRUE(WaitFor([&, length = length] { return bar.Max() == length; })) << bar.Max();
        EXPECT_LE(bar.Value(), bar.Max());
    }
    Controller().StopCommand();
}

TEST_F(PlayerTest, TheTimeDisplayShowsTheLongestTimesWholeInItsBox)
{
    Start();
    FitLabel& display = *PlayerForm().Text1;
    const QSize box = display.size();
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
    QWindow* window = Player().windowHandle();
    ASSERT_TRUE(window);
    QSignalSpy labelClicks(PlayerForm().Label1, &FormLabel::Click);
    QSignalSpy buttonClicks(PlayerForm().bPlay, &PictureBox::Click);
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
