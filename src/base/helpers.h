#pragma once

#include <QPointF>
#include <QString>

#include <cstdint>

namespace zel {

// The part of a path after its last "/"; the whole path when it has none.
QString FileNameOf(const QString& path);

// The part of a path up to and including its last "/"; "" when it has none.
QString FolderOf(const QString& path);

// Whole seconds as minutes and two-digit seconds ("3:07"), with an hours part from one
// hour on ("1:02:03"). A negative count gives a text too and never fails.
QString FormatPlayTime(std::int32_t seconds);

// Seconds as a whole number, to the nearest, halves to the even neighbour (3.5 → 4,
// 2.5 → 2). Raises an overflow error outside the signed 32-bit range or for NaN.
std::int32_t RoundSeconds(double seconds);

// A song's path: the folder, "/" and the file name; no second "/" after a folder that
// already ends in one (the root).
QString SongPath(const QString& folder, const QString& name);

// A song list entry without its last four characters: the dot and a three-letter
// extension, as every list of names shows a song.
QString WithoutExtension(const QString& name);

// The number a text begins with, as the classic Val reads it: leading spaces skipped, an
// optional sign, digits with one decimal point; 0 when the text begins with no number
// ("250 seconds" gives 250, "abc" gives 0).
double LeadingNumber(const QString& text);

// Whether the path names at least one ordinary file: "*" and "?" in the last component
// match as wildcards, and a trailing "/" lists the folder. Hidden names, folders and
// anything that is not a regular file never match. A listing that fails for a reason
// other than absence gives true.
bool FileExists(const QString& path);

// Lets pending window events run 100 times, in 50 rounds of two.
void YieldBriefly();

// Where CentreForm puts a window, in the units given: centred across, its middle at
// 47.5 % of the screen height.
QPointF CentredPosition(double screenWidth, double screenHeight, double width, double height);

} // namespace zel
