#pragma once

#include "support/background.h"
#include "support/fixtures.h"

#include <QByteArray>
#include <QPoint>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace zel::test {

// An X desktop of the test's own, as people have one: an X server (Xvfb) with a window
// manager (openbox) on it, and a tray if asked for, all from Debian's packages and ended
// with this object. The
// pointer and keys are worked through xdotool, which the window manager sees as it
// would a person's hand.
class XDesktop {
public:
    // A notification area for the programs' tray icons (trayer, docked at the top right
    // corner), as a desktop panel has one.
    enum class Panel { None, Tray };

    // Starts the server, the window manager and the panel; fails the calling test when
    // one of them does not come up.
    explicit XDesktop(Panel panel = Panel::None);
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    bool IsRunning() const { return !display_.isEmpty(); }
    // The value for DISPLAY, ":N".
    const QString& Display() const { return display_; }
    // The test's environment for a program on this desktop, on Qt's X11 platform.
    QProcessEnvironment Environment() const;

    // Runs xdotool on this desktop; its standard output, trimmed. A failure fails the
    // calling test, unless `ok` is given to learn of it (a search that finds nothing).
    QByteArray Xdotool(const QStringList& arguments, bool* ok = nullptr) const;
    // A window's place on the screen, from the window system's own view.
    QPoint WindowPosition(const QString& window) const;

private:
    TempFolder folder_;
    BackgroundProgram server_;
    BackgroundProgram windowManager_;
    BackgroundProgram panel_;
    QString display_;
};

} // namespace zel::test
