#pragma once

#include <QStringView>
#include <QtGlobal>

#include <span>

namespace zel {

// The genre byte of a tag numbers the ID3v1 list (0 to 79) with the Winamp extensions
// (80 to 147); 148 exists only in the tag editor's list, and 255 means no genre. The
// program holds the list twice, in two forms whose spellings differ in places.

// Mp3Info's list, indexed by list position: position 0 is the empty text and position n
// names genre n - 1, so it has 149 entries ending with genre 147.
std::span<const QStringView> Mp3InfoGenres();

struct TagEditorGenre {
    QStringView Name;
    quint8 Number;
};

// The tag editor's 149 items, one for each genre 0 to 148, in display order: sorted with
// letter case and hyphens ignored, as a sorted list box orders them.
std::span<const TagEditorGenre> TagEditorGenres();

// The position in TagEditorGenres of the item that carries the genre number; -1 when no
// item does (149 to 255).
int TagEditorGenreIndex(quint8 number);

} // namespace zel
