#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zel {

class ListItems;

// The text a song search shows for a file name: the name whose first occurrence of the
// search text (letter case ignored, extension included, in the name as it is shown, with
// U+FFFD for a byte that is not UTF-8) is upper-cased, the rest of the
// name as it stands. None when the text does not occur. An empty search text occurs at
// the start of every name and changes nothing. The display text differs from the name
// only in letter case, character by character.
std::optional<QString> SearchDisplayText(const QString& name, const QString& searchText);

// One result of a search: the entry's position in the searched list and its display text.
struct SongMatch {
    int entry = 0;
    QString display;
};

// A song list made ready for searching it again and again, as every keystroke does: the
// names are lower-cased once, so that a search only compares.
class SongMatcher {
public:
    SongMatcher() = default;
    explicit SongMatcher(const ListItems& songs) { SetSongs(songs); }

    // Takes the entries of the list as they are now.
    void SetSongs(const ListItems& songs);
    int Count() const { return static_cast<int>(names_.size()); }
    // An entry as it was taken; "" outside the list.
    QString Name(int entry) const { return names_.value(entry); }

    // Every entry that holds the search text, in list order, with its display text; no
    // limit and no ranking.
    std::vector<SongMatch> Search(const QString& searchText) const;

private:
    QStringList names_;
    QStringList lowered_;
};

// SongMatcher(songs).Search(searchText), for a single search.
std::vector<SongMatch> SearchSongs(const ListItems& songs, const QString& searchText);

} // namespace zel
