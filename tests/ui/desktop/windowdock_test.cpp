// A window docked below another, for window systems where windows cannot place themselves.

#include "ui/desktop/windowdock.h"

#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(WindowDockTest, TheDockedWindowSitsBelowItsHostWhichGrowsWhileItShows)
{
    QWidget host;
    host.setFixedSize(200, 100);
    auto* keys = new QLineEdit(&host); // a child of the host
    host.show();
    keys->setFocus();
    QWidget below(nullptr, Qt::Tool | Qt::FramelessWindowHint); // a window of its own so far
    below.setFixedSize(200, 60);

    new WindowDock(host, below, 2); // a child of the host
    EXPECT_EQ(below.window(), &host);
    EXPECT_TRUE(below.isHidden());
    EXPECT_EQ(host.size(), QSize(200, 100));

    below.show();
    EXPECT_EQ(host.size(), QSize(200, 158));
    EXPECT_EQ(below.pos(), QPoint(0, 98));
    EXPECT_TRUE(below.isVisible());
    EXPECT_EQ(host.focusWidget(), keys); // showing it leaves the keys where they were

    // A move meant for a window of its own (below the player, in screen places).
    below.move(640, 480);
    EXPECT_EQ(below.pos(), QPoint(0, 98));

    // Open while the host is hidden, and shown with it again.
    host.hide();
    EXPECT_FALSE(below.isHidden());
    host.show();
    EXPECT_TRUE(below.isVisible());

    below.hide();
    EXPECT_EQ(host.size(), QSize(200, 100));
}

TEST(WindowDockTest, AWindowShownBeforeItIsDockedStaysShown)
{
    QWidget host;
    host.setFixedSize(200, 100);
    host.show();
    QWidget below;
    below.setFixedSize(200, 60);
    below.show();
    new WindowDock(host, below, 0);
    EXPECT_TRUE(below.isVisible());
    EXPECT_EQ(host.size(), QSize(200, 160));
}

} // namespace
} // namespace zel
