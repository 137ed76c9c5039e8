#pragma once

#include <QString>

namespace zel {

// A version's numbers as the project writes them ("2.04" is major 2, minor 4).
struct VersionNumbers {
    int major = 0;
    int minor = 0;
};

// Reads "major.minor" (further parts ignored) in decimal, leading zeros and all; a part
// that is missing or no number counts 0.
VersionNumbers VersionFromText(const QString& text);

// The program's version: major.minor from the project, the revision is the build number.
int VersionMajor();
int VersionMinor();
int VersionRevision();

// "2.4 Build [52]": major, ".", minor, " Build [", revision, "]", without leading zeros.
QString VersionText(int major, int minor, int revision);
QString VersionText();

// The desktop's name for the program: its .desktop file's name without the ending, its
// icon's name in the theme and its AppStream id.
QString DesktopId();

// The about window's line: "Version " and the version text, "Version 2.4 Build [52]".
QString VersionLine(int major, int minor, int revision);
QString VersionLine();

} // namespace zel
