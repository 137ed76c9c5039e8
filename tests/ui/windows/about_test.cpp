#include "ui/windows/about.h"

#include "app/application.h"
#include "base/version.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/inputcontrols.h"
#include "ui/windows/menus.h"
#include "ui/windows/mp3frm.h"
#include "ui/windows/splash.h"

#include "support/runningapp.h"

#include <QScrollBar>
#include <QTest>

#include <functional>

namespace zel {
namespace {

class AboutTest : public test::RunningApp {};

TEST_F(AboutTest, ShowsTheVersionLineOfTheSplashsVersion)
{
    Start();
    EXPECT_EQ(test::Form(app->AboutWindow()).Label1->Caption(),
              QStringLiteral("Version ") + test::Form(app->SplashWindow().Get()).TheVer->Caption());
    EXPECT_FALSE(app->AboutWindow().isVisible());
}

TEST_F(AboutTest, OpensInPlaceOfThePlayerAndOnlyADoubleClickClosesIt)
{
    Start();
    About& about = app->AboutWindow();
    app->MenusWindow().Get().mnuSongItemClick(Menus::About);
    EXPECT_TRUE(about.isVisible());
    EXPECT_FALSE(Player().isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));

    const QString note = test::Form(about).Text1->Text();
    QTest::mouseClick(test::Form(about).Text1->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClicks(test::Form(about).Text1, QStringLiteral("typed"));
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(test::Form(about).Text1->Text(), note); // a fixed note
    EXPECT_GT(test::Form(about).Text1->verticalScrollBar()->maximum(),
              0); // longer than its box: it scrolls

    QTest::mouseDClick(test::Form(about).Text1->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_FALSE(about.isVisible());
    EXPECT_TRUE(Player().isVisible());
}

// The window manager's close (Alt+F4, its menu, a taskbar) reaches the window as a close
// event, and its minimise leaves a window without a taskbar button to come back by: the
// player it took the place of comes back, as after the double-click. Opened again, the
// window shows in its normal state.
TEST_F(AboutTest, ClosedOrMinimisedByTheWindowManagerItBringsThePlayerBack)
{
    Start();
    About& about = app->AboutWindow();
    struct Case {
        const char* how;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"close", [&] { EXPECT_TRUE(about.close()); }},
        {"minimise", [&] { about.setWindowState(about.windowState() | Qt::WindowMinimized); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        app->MenusWindow().Get().mnuSongItemClick(Menus::About);
        ASSERT_TRUE(about.isVisible());
        EXPECT_FALSE(about.isMinimized());
        ASSERT_FALSE(Player().isVisible());
        c.act();
        EXPECT_FALSE(about.isVisible());
        EXPECT_TRUE(Player().isVisible());
    }
}

} // namespace
} // namespace zel
