#pragma once

#include <QString>

namespace zel {

// The program's version: major.minor from the project, the revision is the build number.
int VersionMajor();
int VersionMinor();
int VersionRevision();

// "2.4 Build [52]": major, ".", minor, " Build [", revision, "]".
QString VersionText(int major, int minor, int revision);
QString VersionText();

// The desktop's name for the program: its .desktop file's name without the ending, its
// icon's name in the theme and its AppStream id.
QString DesktopId();

} // namespace zel
