// The player on an X desktop with a window manager, worked with the pointer as a person
// works it: what only shows where a window manager takes part.

#include "support/fixtures.h"
#include "support/xdesktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace zel {
namespace {

using test::WaitFor;

class DesktopTest : public ::testing::Test {
protected:
    // One desktop and one player for the whole suite: the player takes seconds to start.
    static void SetUpTestSuite()
    {
        shared_ = new Shared;
        Shared& s = *shared_;
        if (!s.desktop.IsRunning())
            return;
        for (const char* name : {"a song.mp3", "b song.mp3"})
            test::MakeMp3(s.songs.File(QString::fromLatin1(name)), 1.0);
        // With "Tool Tip Data" on, hovering a song shows its details.
        QDir().mkpath(s.home.File(QStringLiteral("Setting Files")));
        test::WriteBytes(s.home.File(QStringLiteral("Setting Files/Settings.Zel")),
                         "[VorbyMp3]\nMp3Path=" + s.songs.Path().toUtf8() +
                             "\nVolume=0\nToolTipData=1\n");
        QProcessEnvironment env = s.desktop.Environment();
        env.insert(QStringLiteral("ZELMP3_HOME"), s.home.Path());
        s.player.setProcessEnvironment(env);
        s.player.setWorkingDirectory(s.songs.Path());
        s.player.setProcessChannelMode(QProcess::MergedChannels);
        s.player.start(QStringLiteral(ZELMP3_BINARY), {});
        if (!s.player.waitForStarted())
            return;
        // The splash plays first; the player's window follows.
        WaitFor(
            [&] {
                bool found = false;
                const QByteArray ids = s.desktop.Xdotool(
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), QStringLiteral("^Vorby of Quenwick Mp3$")},
                    &found);
                s.window = found ? QString::fromLatin1(ids.split('\n').first()) : QString();
                return found;
            },
            60000);
        // The window manager frames and places the window once it shows, and the player
        // finishes its start meanwhile; a drag begun before both are done can miss its
        // button on a loaded machine. Settled is when the window stays put a while.
        if (!s.window.isEmpty()) {
            QPoint last = s.desktop.WindowPosition(s.window);
            WaitFor(
                [&] {
                    QTest::qWait(300);
                    const QPoint now = s.desktop.WindowPosition(s.window);
                    return std::exchange(last, now) == now;
                },
                5000);
        }
    }

    static void TearDownTestSuite()
    {
        delete shared_;
        shared_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(Desktop().IsRunning());
        ASSERT_FALSE(Window().isEmpty())
            << "the player's window did not show: " << shared_->player.readAll().toStdString();
    }

    static const test::XDesktop& Desktop() { return shared_->desktop; }
    static const QString& Window() { return shared_->window; }
    static QPoint Position() { return Desktop().WindowPosition(Window()); }
    // The window's place once the window manager has stopped moving it: the same for a
    // fifth of a second.
    static QPoint SettledPosition()
    {
        QPoint last = Position();
        QElapsedTimer still;
        still.start();
        WaitFor([&] {
            const QPoint now = Position();
            if (now != last) {
                last = now;
                still.restart();
            }
            return still.elapsed() >= 200;
        });
        return last;
    }

    // Runs xdotool, pausing between its steps as a hand does.
    static void Pointer(const QStringList& steps)
    {
        QStringList arguments;
        for (const QString& step : steps)
            arguments << step.split(QLatin1Char(' ')) << QStringLiteral("sleep")
                      << QStringLiteral("0.15");
        Desktop().Xdotool(arguments);
    }
    static QString At(QPoint p) { return QStringLiteral("mousemove %1 %2").arg(p.x()).arg(p.y()); }

    // The visible windows of the player's process.
    static QSet<QByteArray> PlayerWindows()
    {
        bool found = false;
        const QByteArray ids = Desktop().Xdotool(
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
             QString::number(shared_->player.processId())},
            &found);
        QSet<QByteArray> windows;
        for (const QByteArray& id : ids.split('\n'))
            if (found && !id.isEmpty())
                windows.insert(id);
        return windows;
    }

    // The visible window of the player's process with this caption, "" for none.
    static QString Shown(const QString& caption)
    {
        bool found = false;
        const QByteArray ids = Desktop().Xdotool(
            {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--pid"), QString::number(shared_->player.processId()),
             QStringLiteral("--name"), QLatin1Char('^') + caption + QLatin1Char('$')},
            &found);
        return found ? QString::fromLatin1(ids.split('\n').first()) : QString();
    }
    static bool IsShown(const QString& caption) { return !Shown(caption).isEmpty(); }

    // The first song of the player's list, in screen pixels.
    static QPoint FirstSong() { return Position() + QPoint(60, 119); }

    // Picks the Song menu's item that lies `downs` steps down, as the keyboard does.
    static void SongMenuItem(int downs)
    {
        const QSet<QByteArray> before = PlayerWindows();
        Pointer({At(FirstSong()), QStringLiteral("click 3")});
        EXPECT_TRUE(WaitFor([&] { return PlayerWindows().size() > before.size(); }))
            << "no Song menu";
        QStringList keys{QStringLiteral("key")};
        for (int i = 0; i < downs; ++i)
            keys << QStringLiteral("Down");
        keys << QStringLiteral("Return");
        Desktop().Xdotool(keys);
    }

private:
    struct Shared {
        test::XDesktop desktop{test::XDesktop::Panel::Tray};
        test::TempFolder home;
        test::TempFolder songs;
        QProcess player;
        QString window;
        ~Shared()
        {
            player.kill();
            player.waitForFinished();
        }
    };
    static inline Shared* shared_ = nullptr;
};

// The window manager's own move ends on the release of the left button only: a drag
// with another button must end on that button's release, not at the next left click.
// The first drag comes right after the window showed, while Qt may not yet know where
// the window manager put it (most often on a loaded machine), and must move the window
// from where it is seen. It stays the suite's first test for that.
TEST_F(DesktopTest, ASkinDragEndsOnTheReleaseOfItsButton)
{
    for (int button : {1, 2, 3}) {
        const QPoint before = SettledPosition();
        // The skin below the song list, in the window's pixels.
        const QPoint grip = before + QPoint(100, 300);
        const QString b = QString::number(button);
        Pointer({At(grip), QStringLiteral("mousedown ") + b, At(grip + QPoint(20, 15)),
                 At(grip + QPoint(40, 30)), QStringLiteral("mouseup ") + b});
        EXPECT_TRUE(WaitFor([&] { return Position() == before + QPoint(40, 30); }, 5000))
            << "button " << button << ": " << Position().x() << "," << Position().y();
        Pointer({At(grip + QPoint(140, 90)), At(grip + QPoint(160, 100))});
        QTest::qWait(300);
        EXPECT_EQ(SettledPosition(), before + QPoint(40, 30)) << "button " << button;
    }
}

// Hovering a song shows its details also while another program has the focus, as it
// is before the player has been clicked.
TEST_F(DesktopTest, HoverDetailsShowWhileAnotherProgramIsActive)
{
    QProcess other;
    other.setProcessEnvironment(Desktop().Environment());
    other.start(QStringLiteral("xlogo"),
                {QStringLiteral("-geometry"), QStringLiteral("120x120+0+0")});
    ASSERT_TRUE(other.waitForStarted());
    QString logo;
    ASSERT_TRUE(WaitFor([&] {
        bool found = false;
        logo = QString::fromLatin1(
            Desktop()
                .Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--name"), QStringLiteral("^xlogo$")},
                         &found)
                .split('\n')
                .first());
        return found;
    }));
    Desktop().Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), logo});
    ASSERT_EQ(Desktop().Xdotool({QStringLiteral("getactivewindow")}), logo.toLatin1());

    const QSet<QByteArray> before = PlayerWindows();
    // The first song of the list, in the window's pixels.
    const QPoint song = Position() + QPoint(60, 119);
    Pointer({At(song), At(song + QPoint(3, 1))});
    EXPECT_TRUE(WaitFor([&] { return PlayerWindows().size() > before.size(); }, 5000))
        << "no hover details shown";
    other.kill();
    other.waitForFinished();
}

// "_" hides the player, and with it the play-list goes to the minimised state; the
// tray icon brings the player back and hides the play-list. The hidden play-list must
// not lie unseen over the desktop, catching the clicks meant for what is beneath it.
TEST_F(DesktopTest, ATrayRestoreLeavesNoUnseenPlayListOverTheDesktop)
{
    const QString playerCaption = QStringLiteral("Vorby of Quenwick Mp3");
    const QString listCaption = QStringLiteral("PlayList");
    Pointer({At(FirstSong()), QStringLiteral("click 1"), QStringLiteral("key space")});
    ASSERT_TRUE(WaitFor([&] { return IsShown(listCaption); }));
    const QPoint listCentre =
        Desktop().WindowPosition(Shown(listCaption)) + QPoint(245, 96); // its list

    Pointer({At(Position() + QPoint(430, 45)), QStringLiteral("click 1")}); // "_"
    ASSERT_TRUE(WaitFor([&] { return !IsShown(playerCaption) && !IsShown(listCaption); }));

    // The icon in the notification area: the program's small window docked there.
    QPoint iconCentre;
    ASSERT_TRUE(WaitFor([&] {
        bool found = false;
        const QByteArray ids =
            Desktop().Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                               QStringLiteral("--classname"), QStringLiteral("^zelmp3$")},
                              &found);
        for (const QByteArray& id : ids.split('\n')) {
            if (!found || id.isEmpty())
                continue;
            const QByteArray shell =
                Desktop().Xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                   QString::fromLatin1(id)});
            QSize size;
            for (const QByteArray& line : shell.split('\n')) {
                if (line.startsWith("WIDTH="))
                    size.setWidth(line.mid(6).toInt());
                else if (line.startsWith("HEIGHT="))
                    size.setHeight(line.mid(7).toInt());
            }
            if (size.width() < 64 && size.height() < 64) {
                iconCentre = Desktop().WindowPosition(QString::fromLatin1(id)) +
                             QPoint(size.width() / 2, size.height() / 2);
                return true;
            }
        }
        return false;
    }));
    Pointer({At(iconCentre), QStringLiteral("click 1")});
    ASSERT_TRUE(WaitFor([&] { return IsShown(playerCaption); }));

    QTest::qWait(500); // the play-list follows the player at its timer's next ticks
    EXPECT_FALSE(IsShown(listCaption)) << "the hidden play-list is on the screen";
    // A right press where it was opens no menu of it.
    const QSet<QByteArray> before = PlayerWindows();
    Pointer({At(listCentre), QStringLiteral("click 3")});
    QTest::qWait(500);
    EXPECT_EQ(PlayerWindows(), before);
    Desktop().Xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
}

// Closed by the window manager (Alt+F4), each window leaves the user a window to come
// back to: those that take the player's place bring it back, the tag editor leaves the
// name tools it belongs to. So does the about window minimised by the window manager,
// which would have no taskbar button to come back by.
TEST_F(DesktopTest, EveryWindowClosedByTheWindowManagerLeavesAWindowToComeBackTo)
{
    const QString player = QStringLiteral("Vorby of Quenwick Mp3");
    const QString nameTools = QStringLiteral("Mp3Tools");
    struct Case {
        const char* window;
        std::function<void()> open;
        QString caption;
        QString back; // the window shown once it is closed
        bool minimise = false;
    };
    const Case cases[] = {
        {"about", [] { SongMenuItem(9); }, QStringLiteral("About Zel Mp3"), player},
        {"about, minimised", [] { SongMenuItem(9); }, QStringLiteral("About Zel Mp3"), player,
         true},
        {"name tools", [] { SongMenuItem(1); }, nameTools, player},
        {"options", [] { SongMenuItem(4); }, QStringLiteral("Form1"), player},
        {"play-list", [] { SongMenuItem(7); }, QStringLiteral("PlayList"), player},
        {"song search", [] { SongMenuItem(8); }, QStringLiteral("Search Song"), player},
        {"folder chooser",
         [] {
             Pointer({At(Position() + QPoint(368, 56)), QStringLiteral("click 1")});
         },
         QStringLiteral("Form1"), player},
        {"tag editor",
         [&] {
             SongMenuItem(1);
             ASSERT_TRUE(WaitFor([&] { return IsShown(nameTools); }));
             // The first song of the name tools' list opens the tag editor.
             const QPoint tools = Desktop().WindowPosition(Shown(nameTools));
             Pointer({At(tools + QPoint(60, 70)), QStringLiteral("click 1")});
         },
         QStringLiteral("Vorby MP3 ID3 Tag Editor"), nameTools},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        c.open();
        QString shown;
        ASSERT_TRUE(WaitFor([&] {
            shown = Shown(c.caption);
            return !shown.isEmpty();
        }));
        // As a click on it would, so that the keys go to it.
        Desktop().Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), shown});
        Desktop().Xdotool(c.minimise
                              ? QStringList{QStringLiteral("windowminimize"), shown}
                              : QStringList{QStringLiteral("key"), QStringLiteral("alt+F4")});
        EXPECT_TRUE(WaitFor([&] { return !IsShown(c.caption) && IsShown(c.back); }))
            << "still shown: " << IsShown(c.caption) << ", back: " << IsShown(c.back);
        if (c.back != player) { // the name tools, closed the same way
            Desktop().Xdotool(
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), Shown(c.back)});
            Desktop().Xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
        }
        ASSERT_TRUE(WaitFor([&] { return IsShown(player); }));
    }
}

} // namespace
} // namespace zel
