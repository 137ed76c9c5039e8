#pragma once

#include "base/error.h"

#include <QString>

#include <optional>

namespace zel {

// A file name whose bytes are not all UTF-8, as archives from older systems unpack them,
// with those bytes read as Windows-1252, the code page such names were written in; a
// byte the code page leaves unassigned reads as U+FFFD. A name that is valid UTF-8 comes
// back as it is. Renamed to this, the song has a name every program reads.
QString MendedName(const QString& fileName);

// The name the name tools propose for a song's file name (with its extension), mended
// first (MendedName), so that one Rename gives it a valid name. Without a
// "-" the name is only cleaned. Otherwise its first "-" becomes " - " with the spaces
// around it dropped; where a second "-" follows, that one is spaced out instead, the
// first staying as it stood. The result is cleaned twice (CleanSongName).
// "artist-song.mp3" gives "Artist - Song.mp3"; "first-second-third.mp3" gives
// "First-second - Third.mp3"; "-song.mp3" gives " - Song.mp3".
QString ProposeSongName(const QString& fileName);

// The Space key's move of a leading track number behind the artist: the text up to its
// second space goes behind the part that ends with the next "- ", so
// "01 - Artist - Title.mp3" becomes "Artist - 01 - Title.mp3". None when the first six
// characters hold no "-" (nothing to move). A text with fewer than two spaces, or no "- "
// at or after its second space, raises an invalid-argument error.
std::optional<QString> MoveTrackNumber(const QString& text);

// What the name tools' error report tells when a command finds nothing to do: number 0,
// as the report of a step that met no error, and in words what was found, so that the
// box says more than " - ".
inline constexpr char NoTrackNumberText[] = "The name has no leading track number to move";
inline constexpr char AlreadyTidyText[] = "The name is already tidy";
// Space on a text MoveTrackNumber finds nothing to move in.
Error NoTrackNumberToMove();
// Rename with the name box holding the song's own name, letter case and all.
Error NameAlreadyTidy();

} // namespace zel
