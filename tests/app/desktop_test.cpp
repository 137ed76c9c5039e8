// The player on an X desktop with a window manager, worked with the pointer as a person
// works it: what only shows where a window manager takes part.

#include "support/fixtures.h"
#include "support/xdesktop.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

#include <memory>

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

private:
    struct Shared {
        test::XDesktop desktop;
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
TEST_F(DesktopTest, ASkinDragEndsOnTheReleaseOfItsButton)
{
    for (int button : {1, 2, 3}) {
        const QPoint before = Position();
        // The skin below the song list, in the window's pixels.
        const QPoint grip = before + QPoint(100, 300);
        const QString b = QString::number(button);
        Pointer({At(grip), QStringLiteral("mousedown ") + b, At(grip + QPoint(20, 15)),
                 At(grip + QPoint(40, 30)), QStringLiteral("mouseup ") + b});
        EXPECT_TRUE(WaitFor([&] { return Position() == before + QPoint(40, 30); }, 3000))
            << "button " << button << ": " << Position().x() << "," << Position().y();
        Pointer({At(grip + QPoint(140, 90)), At(grip + QPoint(160, 100))});
        QTest::qWait(300);
        EXPECT_EQ(Position(), before + QPoint(40, 30)) << "button " << button;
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

} // namespace
} // namespace zel
