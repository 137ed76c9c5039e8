#pragma once

#include <QPoint>
#include <QWidget>

namespace zel {

class MenuArray;
class Player;
enum class FollowOn;

// The menu holder's menus, by the names they have always had.
struct MenusForm {
    MenuArray* mnuSongItem;      // "Song": the player song list's right-click menu
    MenuArray* mnuTagEditItems;  // "TagEdit": the name tools list's right-click menu
    MenuArray* mnuMp3NameItem;   // "Mp3Name": the name tools text's middle-press menu
    MenuArray* mnuPlayListItems; // "PlayList": the play-list names' right-click menu
};

// Holds the program's context menus; never shown itself. Each menu's one handler tells
// the items apart by index: the follow-on modes go to the player, and every other item is
// announced by a signal for the window it concerns. The check marks only show state that
// lives elsewhere: the player's follow-on mode and the play-list's random order.
class Menus : public QWidget, private MenusForm {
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
        SongSeparator = 9,
        About = 10,
        Mp3Info = 11,
    };
    // Items of the name tools list's menu, by index.
    enum TagEditItem { MoveSong = 0, RefreshList = 1 };
    // Items of the name tools text's menu, by index.
    enum Mp3NameItem { UseTag = 0 };
    // Items of the play-list menu, by index.
    enum PlayListItem {
        PlayListClear = 0,
        PlayListLoad = 1,
        PlayListSave = 2,
        PlayListSeparator = 3,
        PlayListRandom = 4,
        PlayListSort = 5,
    };

    explicit Menus(Player& player);

    // Each menu opens at a point of the screen.
    void ShowSongMenu(QPoint at);
    void ShowTagEditMenu(QPoint at);
    void ShowMp3NameMenu(QPoint at);
    void ShowPlayListMenu(QPoint at);
    // The move item names the song it moves: "Move... " and the name.
    void SetMoveCaption(const QString& name);
    // The mark of "Random" shows the play-list's random order.
    void ShowRandomPlay(bool on);

    // The Song menu's one handler; an index outside 0 to 10 does nothing.
    void mnuSongItemClick(int index);
    // The name tools menus' handlers, by the item's index.
    void mnuTagEditItemsClick(int index);
    void mnuMp3NameItemClick(int index);
    // The play-list menu's one handler.
    void mnuPlayListItemsClick(int index);

    // For tests, which act on the menus as the user does.
    MenusForm& FormForTesting() { return *this; }

signals:
    // The Song menu's items that concern the windows.
    void NameToolsChosen();  // "Mp3 Name Tools"
    void RefreshChosen();    // "Refresh"
    void DeleteSongChosen(); // "Delete Song"
    void OptionsChosen();    // "Options"
    void RepeatSongChosen(); // "Repeat Song": the player window knows the right-clicked song
    void PlayListChosen();   // "PlayList": the play-list opens or closes
    void SongSearchChosen(); // "Song Search"
    void AboutChosen();      // "About..."
    // The name tools' menus.
    void MoveSongChosen();    // "Move..."
    void RefreshListChosen(); // "Refresh"
    void UseTagChosen();      // "Use Tag"
    // The play-list menu.
    void PlayListClearChosen();  // "Clear"
    void PlayListLoadChosen();   // "Load"
    void PlayListSaveChosen();   // "Save"
    void PlayListRandomChosen(); // "Random": its mark follows the play-list

private:
    void ShowFollowing(FollowOn mode);

    Player& player_;
};

} // namespace zel
