/*
 * Settles which window system Qt should use and what windows may do there. The decisions work on
 * values passed in, and thin wrappers feed them this process's environment and platform.
 */
#include "desktop/windowsystem.h"

#include <QGuiApplication>
#include <QtGlobal>

namespace zel {

QByteArray PreferredPlatform(const SessionEnvironment& environment)
{
    if (!environment.qpaPlatform.isEmpty() || environment.display.isEmpty())
        return {};
    // Either sign of Wayland is enough.
    const bool wayland = !environment.waylandDisplay.isEmpty() ||
                         environment.sessionType.compare("wayland", Qt::CaseInsensitive) == 0;
    return wayland ? QByteArray("xcb;wayland") : QByteArray();
}

SessionEnvironment CurrentSessionEnvironment()
{
    // The order must match the members of SessionEnvironment, which is filled by position.
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("XDG_SESSION_TYPE"), qgetenv("WAYLAND_DISPLAY"),
            qgetenv("DISPLAY")};
}

bool PlacesItsWindows(const QString& platformName)
{
    return !platformName.startsWith(QLatin1String("wayland"));
}

bool WindowsPlaceThemselves()
{
    return PlacesItsWindows(QGuiApplication::platformName());
}

} // namespace zel
