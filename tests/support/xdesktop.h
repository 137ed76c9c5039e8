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
// manager (openbox) on it, both from Debian's packages and ended with this object. The
// pointer and keys are worked through xdotool, which the window manager sees as it
// would a person's hand.
class XDesktop {
public:
    // Starts both; fails the calling test when either does not come up.
    XDesktop();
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
    QString display_;
};

} // namespace zel::test
