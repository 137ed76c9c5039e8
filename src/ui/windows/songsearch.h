#pragma once

#include "tools/songmatch.h"

#include <QWidget>

#include <vector>

namespace zel {

class FormLabel;
class ListBox;
class ListItems;
class PictureBox;
class Player;
class TextBox;

// The song search window's controls, by the names they have always had.
struct SongSearchForm {
    PictureBox* Picture1; // the skin; a press on it moves the window
    ListBox* List1;       // the results: display texts in song list order
    TextBox* Text1;       // the search text; every change searches
    FormLabel* Label6;    // "X": hides the window
};

// The song search window: lists, while the user types, every song of the player's song
// list whose file name holds the search text, and plays a result on a double-click. It
// is hidden, never closed, so the last search stays.
class SongSearch : public QWidget, private SongSearchForm {
    Q_OBJECT
public:
    static constexpr char Caption[] = "Search Song";

    // Searches `songs`, the player window's song list, and plays through the player.
    SongSearch(Player& player, const ListItems& songs);
    ~SongSearch() override;

    // The song list changed: it is made ready for searching again, once after a burst of
    // changes rather than on every keystroke, since taking it costs a pass over every name.
    void SongListChanged();

    // Empties the result list and the search text; when the text was not empty, that
    // change searches again and so lists the whole song list.
    void ClearSearch();

    // For tests, which act on the controls as the user does.
    SongSearchForm& FormForTesting() { return *this; }

private:
    void Text1Change();
    void List1DblClick();
    // The song list entry to open for a result: the entry that matches the display text
    // without regard to letter case, the one it was found in first.
    QString EntryFor(int result) const;
    Player& player_;
    const ListItems& list_;
    SongMatcher songs_;        // the player's song list, ready for searching
    bool songsStale_ = true;   // the song list changed since songs_ took it
    std::vector<int> foundIn_; // the song list entry behind each result, by position
};

} // namespace zel
