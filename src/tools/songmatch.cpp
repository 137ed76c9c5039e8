#include "tools/songmatch.h"

#include "base/filenames.h"
#include "base/listitems.h"
#include "tools/namerules.h"

namespace zel {

namespace {

// The name with the match at `at` upper-cased; a name and its lowered form agree
// character by character, so the place holds in the name.
QString Display(const QString& name, qsizetype at, qsizetype length)
{
    QString display = name;
    UpperCasePart(display, at, length);
    return display;
}

// What a search compares: the text the user sees, in lower case. The display text keeps
// the name's own length, so a place found in it holds in the name.
QString SearchKey(const QString& name)
{
    return LowerCaseKeepingLength(DisplayName(name));
}

} // namespace

std::optional<QString> SearchDisplayText(const QString& name, const QString& searchText)
{
    const QString lowerText = LowerCaseKeepingLength(searchText);
    const qsizetype at = SearchKey(name).indexOf(lowerText);
    if (at < 0)
        return std::nullopt;
    return Display(name, at, lowerText.size());
}

void SongMatcher::SetSongs(const ListItems& songs)
{
    const int count = songs.ListCount();
    names_.clear();
    lowered_.clear();
    names_.reserve(count);
    lowered_.reserve(count);
    for (int i = 0; i < count; ++i) {
        names_.append(songs.List(i));
        // Each entry keeps its own name beside the key, so two names that look alike stay
        // two songs.
        lowered_.append(SearchKey(names_.back()));
    }
}

std::vector<SongMatch> SongMatcher::Search(const QString& searchText) const
{
    const QString lowerText = LowerCaseKeepingLength(searchText);
    std::vector<SongMatch> matches;
    for (qsizetype i = 0; i < lowered_.size(); ++i) {
        const qsizetype at = lowered_[i].indexOf(lowerText);
        if (at >= 0)
            matches.push_back({static_cast<int>(i), Display(names_[i], at, lowerText.size())});
    }
    return matches;
}

std::vector<SongMatch> SearchSongs(const ListItems& songs, const QString& searchText)
{
    return SongMatcher(songs).Search(searchText);
}

} // namespace zel
