#pragma once

#include <QByteArray>
#include <QString>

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

// Whether windows on the platform (Qt's name for it) can place themselves and each other.
// Not on Wayland, where a window's place is the compositor's alone: a window shown again
// is placed anew, and one window cannot be put beside another.
bool PlacesItsWindows(const QString& platformName);
// The same for the platform this program runs on.
bool WindowsPlaceThemselves();

} // namespace zel
