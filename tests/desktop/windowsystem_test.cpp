// The window system asked for before Qt starts.

#include "desktop/windowsystem.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(PreferredPlatformTest, X11FirstOnAWaylandSessionWithAnXDisplay)
{
    // The four texts are the user's choice, the session type, the Wayland display and the X
    // display. Qt tries the names in "xcb;wayland" from the left. In the third row the session
    // type is enough without a Wayland display, and its capital letter does not matter.
    const struct {
        const char* what;
        SessionEnvironment environment;
        QByteArray platform;
    } cases[] = {
        {"Wayland with Xwayland", {"", "wayland", "wayland-0", ":0"}, "xcb;wayland"},
        {"a Wayland display, no session type", {"", "", "wayland-1", ":1"}, "xcb;wayland"},
        {"the session type alone", {"", "Wayland", "", ":0"}, "xcb;wayland"},
        {"Wayland without an X display", {"", "wayland", "wayland-0", ""}, ""},
        {"an X11 session", {"", "x11", "", ":0"}, ""},
        {"the user's own choice", {"wayland", "wayland", "wayland-0", ":0"}, ""},
        {"no window system at all", {"", "tty", "", ""}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreferredPlatform(c.environment), c.platform) << c.what;
}

TEST(PlacesItsWindowsTest, OnlyWaylandKeepsWindowsFromPlacingThemselves)
{
    // "wayland-egl" counts as Wayland too, so comparing with the bare name "wayland" would not do.
    const struct {
        const char* platform;
        bool places;
    } cases[] = {
        {"xcb", true},
        {"offscreen", true},
        {"wayland", false},
        {"wayland-egl", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlacesItsWindows(QString::fromLatin1(c.platform)), c.places) << c.platform;
}

} // namespace
} // namespace zel
