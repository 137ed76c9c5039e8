#pragma once

#include "base/error.h"
#include "metadata/editortag.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zel {

// The artist and title a new tag starts with, proposed from the song's file name.
struct ArtistTitle {
    QString Artist;
    QString Title;
};

// Cleans the file name (with its extension, mended as MendedName mends it, since the tag
// holds text) by CleanSongName, twice. Without a "-" in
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

// The comment a new tag starts with.
inline constexpr char NewTagComment[] = "Tagged With ZEL Mp3";

// The fields "Add ID3" shows for a new tag of the song at `path`: those of the song's
// ID3v2 tag where it has one (its texts, whole; its genre where ID3v1 numbers it), then
// the artist and title proposed from the file name (ProposeArtistTitle) where that tag
// holds none, the comment NewTagComment and the genre "Other". When the file name was
// needed and is too short, Failure holds ProposeArtistTitle's error and the artist and
// title stay as far as they got.
struct NewTagProposal {
    EditorTag Fields;
    std::optional<Error> Failure;
};
NewTagProposal ProposeNewTag(const QString& path);

// The name "Use Tag" proposes for the song at `path`, and the texts the Escape key shows:
// the artist and the title each from the song's ID3v2 tag where it holds one, else from
// its ID3v1 tag (without the spaces and zero bytes around the text). Name is "Artist -
// Title.mp3". A song whose tags hold neither an artist nor a title (it has no tag, blank
// ones, or the path names no song) gets no name to be renamed to: Name stays empty and
// Refusal says why, for a box.
struct TagName {
    QString Artist;
    QString Title;
    QString Name;
    QString Refusal;
};
inline constexpr char NoTagNameText[] = "The song's tags hold no artist or title to name it by";
TagName ProposeTagName(const QString& path);

// The Escape key's boxes, one text each: the artist followed by " - ", then the title
// followed by ".mp3"; for a refused proposal its refusal alone.
QStringList TagNameBoxes(const TagName& proposal);

} // namespace zel
