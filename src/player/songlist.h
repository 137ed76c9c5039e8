#pragma once

#include <QString>

namespace zel {

// The song list the player plays from: the music files of one folder and the selected
// entry. The player window's song list is it; the player reads it and moves its
// selection, and a selection made from code raises the list's Click as a user's does.
class SongList {
public:
    virtual ~SongList() = default;

    // The folder shown: absolute, without a trailing "/" except for the root.
    virtual QString Folder() const = 0;
    // Shows another folder. Raises the list's error for a folder that cannot be shown,
    // and the list stays as it was.
    virtual void SetFolder(const QString& folder) = 0;

    virtual int Count() const = 0;
    // The entry's name, "" outside the list.
    virtual QString Entry(int index) const = 0;

    // The selected index, -1 for none.
    virtual int Selected() const = 0;
    // Selects the entry and raises the list's Click, also when the index does not change.
    // Raises "Invalid property value" for an index outside -1 to Count() - 1.
    virtual void Select(int index) = 0;
};

} // namespace zel
