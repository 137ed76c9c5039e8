#pragma once

#include <QString>

namespace zel {

// The artist and title a new tag starts with, proposed from the song's file name.
struct ArtistTitle {
    QString Artist;
    QString Title;
};

// Cleans the file name (with its extension) by CleanSongName, twice. Without a "-" in
// the cleaned name the title is that name less its last four characters (the dot and
// extension) and the artist stays empty. Otherwise the first "-" splits it: the artist
// is CapitaliseWords of the part before it without trailing spaces, the title
// CapitaliseWords of the part after it without leading spaces, less its last four
// characters.
//
// The dash is sought in the cleaned name, so that the spaces cleaning puts around an
// "&" in front of it do not shift the split, and a "~" that cleaning turned into a dash
// splits too. Throws Error (InvalidArgument) when the text that loses its extension is
// shorter than four characters.
ArtistTitle ProposeArtistTitle(const QString& fileName);

} // namespace zel
