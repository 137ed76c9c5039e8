#pragma once

#include <QByteArray>

namespace zel {

// The environment that decides which window system the program uses.
struct SessionEnvironment {
    QByteArray qpaPlatform;    // QT_QPA_PLATFORM: a platform the user chose
    QByteArray sessionType;    // XDG_SESSION_TYPE
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray display;        // DISPLAY: an X server, Xwayland on a Wayland session
};

// The QT_QPA_PLATFORM the program sets before Qt starts, or "" to leave Qt's own choice.
// On a Wayland session with an X display at hand it asks for X11 first, with Wayland as
// the fallback: the skinned windows place themselves and each other (the play-list beside
// the player, a window brought back where it was), which Wayland does not let a program
// do. A platform the user chose is never overruled.
QByteArray PreferredPlatform(const SessionEnvironment& environment);

// The environment of this process.
SessionEnvironment CurrentSessionEnvironment();

} // namespace zel
