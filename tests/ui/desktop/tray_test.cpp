#include "ui/desktop/tray.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace zel {
namespace {

QIcon Coloured(Qt::GlobalColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

QStringList warnings;

// A window system without a tray (Wayland, and the tests' offscreen one) gets no icon to
// show, nor the warning Qt prints when asked to show one there; the player still counts it
// as added, and the icon keeps its tip.
TEST(TrayIconTest, NoTrayNoWarning)
{
    ASSERT_FALSE(TrayAvailable());
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    QWidget player;
    TrayIcon tray(&player);
    tray.Add();
    tray.SetTip(QIcon(), QStringLiteral("a song"));
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, QStringList());
    EXPECT_TRUE(tray.IsAdded());
    EXPECT_EQ(tray.Tip(), QStringLiteral("a song"));
}

TEST(TrayTipTest, CutToSixtyThreeCharacters)
{
    QWidget player;
    TrayIcon tray(&player);
    tray.SetTip(QIcon(), QStringLiteral("before the icon is added"));
    EXPECT_FALSE(tray.IsAdded());
    EXPECT_EQ(tray.Tip(), QString());

    tray.Add();
    EXPECT_EQ(tray.Tip(), QStringLiteral("Vorby of Quenwick Mp3"));
    struct Case {
        int length;
        int shown;
    };
    for (const Case& c :
         {Case{0, 0}, Case{1, 1}, Case{62, 62}, Case{63, 63}, Case{64, 63}, Case{200, 63}}) {
        QString tip;
        for (int i = 0; i < c.length; ++i)
            tip += QChar(u'a' + i % 26);
        tray.SetTip(QIcon(), tip);
        EXPECT_EQ(tray.Tip(), tip.left(c.shown)) << c.length;
    }

    // A character outside the basic plane that straddles the cut is left out whole.
    const QString wide =
        QString(62, QLatin1Char('x')) + QString::fromUcs4(U"\U0001F3B5") + QStringLiteral("tail");
    tray.SetTip(QIcon(), wide);
    EXPECT_EQ(tray.Tip(), QString(62, QLatin1Char('x')));
}

TEST(TrayTipTest, ANullIconMeansThePlayersIcon)
{
    QWidget player;
    player.setWindowIcon(Coloured(Qt::green));
    TrayIcon tray(&player);
    tray.Add();
    EXPECT_EQ(tray.Icon().cacheKey(), player.windowIcon().cacheKey());

    const QIcon other = Coloured(Qt::red);
    tray.SetTip(other, QStringLiteral("song"));
    EXPECT_EQ(tray.Icon().cacheKey(), other.cacheKey());
    tray.SetTip(QIcon(), QStringLiteral("song"));
    EXPECT_EQ(tray.Icon().cacheKey(), player.windowIcon().cacheKey());
}

TEST(TrayTipTest, APlayerWithoutAnIconStillGetsAVisibleOne)
{
    QWidget player;
    TrayIcon tray(&player);
    tray.Add();
    EXPECT_FALSE(tray.Icon().isNull());
}

// A player hidden by "_" and the windows that the way back hides, with the order in which
// the hooks ran and whether the player was on screen at each.
class TrayRestoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (QWidget* window : {&player, &nameTools, &playList, &folderChooser, &tagEditor})
            window->show();
        tray.SetRestoreHooks(
            TrayRestoreHooks{Hide("name tools", nameTools), Hide("play-list", playList),
                             Hide("folder chooser", folderChooser), Hide("tag editor", tagEditor)});
        tray.Add();
        MinimisePlayer(&player, true);
        ASSERT_TRUE(player.isHidden());
        ASSERT_TRUE(player.isMinimized());
    }

    std::function<void()> Hide(const char* name, QWidget& window)
    {
        return [this, name, &window] {
            steps.push_back({name, player.isVisible()});
            window.hide();
        };
    }

    struct Step {
        std::string window;
        bool playerShown;
        bool operator==(const Step&) const = default;
    };

    QWidget player;
    QWidget nameTools;
    QWidget playList;
    QWidget folderChooser;
    QWidget tagEditor;
    TrayIcon tray{&player};
    std::vector<Step> steps;
};

TEST_F(TrayRestoreTest, ALeftPressBringsThePlayerBack)
{
    tray.Activate(QSystemTrayIcon::Trigger);

    EXPECT_TRUE(player.isVisible());
    EXPECT_FALSE(player.isMinimized());
    for (QWidget* window : {&nameTools, &playList, &folderChooser, &tagEditor})
        EXPECT_TRUE(window->isHidden());
    const std::vector<Step> expected{{"name tools", false},
                                     {"play-list", false},
                                     {"folder chooser", false},
                                     {"tag editor", true}};
    EXPECT_EQ(steps, expected);
}

TEST_F(TrayRestoreTest, OtherPressesDoNothing)
{
    for (auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick,
                        QSystemTrayIcon::DoubleClick, QSystemTrayIcon::Unknown}) {
        tray.Activate(reason);
        EXPECT_TRUE(player.isHidden()) << reason;
    }
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(tagEditor.isVisible());
}

TEST_F(TrayRestoreTest, AWindowThatFailsToLoadDoesNotKeepThePlayerAway)
{
    tray.SetRestoreHooks(
        TrayRestoreHooks{[] { throw std::runtime_error("load failed"); }, {}, {}, {}});
    tray.Activate(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(player.isVisible());
    EXPECT_FALSE(player.isMinimized());
}

// The icon's menu: the play items tell that they were chosen, each by its own signal and
// once; "Show" is the left press's way back.
TEST_F(TrayRestoreTest, TheMenuOffersThePlayButtonsAndTheWayBack)
{
    EXPECT_EQ(tray.Menu()->parent(), &player);
    QStringList captions;
    for (const QAction* action : tray.Menu()->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(captions,
              (QStringList{"Play/Pause", "Next", "Previous", "Stop", "-", "Show", "Quit"}));

    QSignalSpy playPause(&tray, &TrayIcon::PlayPauseChosen);
    QSignalSpy next(&tray, &TrayIcon::NextChosen);
    QSignalSpy previous(&tray, &TrayIcon::PreviousChosen);
    QSignalSpy stop(&tray, &TrayIcon::StopChosen);
    QSignalSpy quit(&tray, &TrayIcon::QuitChosen);
    const struct {
        TrayIcon::MenuItem item;
        const char* caption;
        QSignalSpy* spy;
    } items[] = {
        {TrayIcon::PlayPause, "Play/Pause", &playPause},
        {TrayIcon::Next, "Next", &next},
        {TrayIcon::Previous, "Previous", &previous},
        {TrayIcon::Stop, "Stop", &stop},
        {TrayIcon::Quit, "Quit", &quit},
    };
    for (const auto& i : items) {
        QAction* action = tray.MenuAction(i.item);
        ASSERT_NE(action, nullptr) << i.caption;
        EXPECT_EQ(action->text(), QString::fromLatin1(i.caption));
        action->trigger();
        for (const auto& other : items)
            EXPECT_EQ(other.spy->count(), other.spy == i.spy ? 1 : 0) << i.caption;
        i.spy->clear();
    }
    // None of them brings the player back; "Show" does, as a left press.
    EXPECT_TRUE(player.isHidden());
    EXPECT_TRUE(steps.empty());
    tray.MenuAction(TrayIcon::Show)->trigger();
    EXPECT_TRUE(player.isVisible());
    EXPECT_FALSE(player.isMinimized());
    EXPECT_EQ(steps.size(), 4u);
}

// Counts the times a window was shown (a window in view is shown again after a hide).
class ShowCount : public QObject {
public:
    explicit ShowCount(QWidget& window) { window.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++count;
        return false;
    }
};

// Hidden and shown again, a window comes to the desktop the user is on; but where windows
// cannot place themselves (Wayland) it is placed anew, so a player in view stays as it is.
TEST(TrayRestoreInViewTest, APlayerInViewIsShownAgainOnlyWhereWindowsPlaceThemselves)
{
    const struct {
        const char* what;
        bool windowsPlaceThemselves;
        bool minimisedFirst;
        bool shownAgain;
    } cases[] = {
        {"in view, X11", true, false, true},
        {"in view, Wayland", false, false, false},
        {"hidden by \"_\", Wayland", false, true, true},
    };
    for (const auto& c : cases) {
        QWidget player;
        player.show();
        TrayIcon tray(&player);
        tray.Add();
        if (c.minimisedFirst)
            MinimisePlayer(&player, true);
        const ShowCount shows(player);
        tray.Restore(c.windowsPlaceThemselves);
        EXPECT_EQ(shows.count > 0, c.shownAgain) << c.what;
        EXPECT_TRUE(player.isVisible()) << c.what;
        EXPECT_FALSE(player.isMinimized()) << c.what;
    }
}

TEST(TrayLifetimeTest, AddedOnceAndGoneAfterRemove)
{
    QWidget player;
    EXPECT_EQ(TrayIconOf(&player), nullptr);
    TrayIcon* tray = TrayAdd(&player);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(TrayAdd(&player), tray);
    EXPECT_EQ(TrayIconOf(&player), tray);

    TraySetTip(&player, QIcon(), QStringLiteral("A Song"));
    EXPECT_EQ(tray->Tip(), QStringLiteral("A Song"));

    TrayRemove(&player);
    EXPECT_EQ(TrayIconOf(&player), nullptr);
    TraySetTip(&player, QIcon(), QStringLiteral("ignored"));
    TrayRemove(&player);
}

TEST(MinimiseTest, WithoutATrayThePlayerGoesToTheTaskbar)
{
    QWidget player(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    player.show();

    MinimisePlayer(&player, false);

    EXPECT_FALSE(player.isHidden());
    EXPECT_TRUE(player.isMinimized());
    EXPECT_EQ(player.windowType(), Qt::Window);
    EXPECT_TRUE(player.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST(MinimiseTest, APlayerWithoutATrayIconIsNeverHidden)
{
    // The test display has no notification area, and this player has no icon in one.
    QWidget player(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    player.show();
    MinimisePlayer(&player);
    EXPECT_FALSE(player.isHidden());
    EXPECT_TRUE(player.isMinimized());
}

} // namespace
} // namespace zel
