#pragma once

#include <QWidget>

namespace zel {

class Application;
class MenuArray;

// Holds the program's context menus; never shown itself.
class Menus : public QWidget {
    Q_OBJECT
public:
    // Items of the Song menu, by index.
    enum SongItem {
        NameTools = 0,
        Refresh = 1,
        DeleteSong = 2,
        Options = 3,
        AutoPlay = 4,
        RepeatSong = 5,
        RepeatAll = 6,
        PlayList = 7,
        SongSearch = 8,
        About = 10,
        Mp3Info = 11,
    };

    // Items of the name tools list's menu, by index.
    enum TagEditItem { MoveSong = 0, RefreshList = 1 };
    // Items of the play-list menu, by index.
    enum PlayListItem {
        PlayListClear = 0,
        PlayListLoad = 1,
        PlayListSave = 2,
        PlayListRandom = 4,
        PlayListSort = 5,
    };

    explicit Menus(Application& app);

    MenuArray* mnuSongItem;      // "Song": the player song list's right-click menu
    MenuArray* mnuTagEditItems;  // "TagEdit": the name tools list's right-click menu
    MenuArray* mnuMp3NameItem;   // "Mp3Name": the name tools text's middle-press menu
    MenuArray* mnuPlayListItems; // "PlayList": the play-list names' right-click menu

    // The Song menu's one handler; an index outside 0 to 10 does nothing.
    void mnuSongItemClick(int index);
    // The name tools menus' handlers, by the item's index.
    void mnuTagEditItemsClick(int index);
    void mnuMp3NameItemClick(int index);
    // The play-list menu's one handler.
    void mnuPlayListItemsClick(int index);

    // The move item names the song it moves: "Move... " and the name.
    void SetMoveCaption(const QString& name);

private:
    void SwitchAutoPlay();
    void SwitchRepeatSong();
    void SwitchRepeatAll();
    void SwitchPlayList();
    void OpenNameTools();
    void DeletePointedSong();
    // Clears the marks of the given items; the follow-on modes exclude each other.
    void ClearMarks(std::initializer_list<int> items);

    Application& app_;
};

// Opens the play-list window under the player: the player at the top of the screen, the
// play-list just below it (overlapping by 30 twips), the player in front.
void ShowPlaylistBelow(QWidget& player, QWidget& playlist);

// Closes the play-list window and centres the player again.
void HidePlaylist(QWidget& player, QWidget& playlist);

} // namespace zel
