#pragma once

#include <QPoint>
#include <QWidget>

namespace zel {

class Application;
class MenuArray;
enum class FollowOn;

// The menu holder's menus, by the names they have always had.
struct MenusForm {
    MenuArray* mnuSongItem;      // "Song": the player song list's right-click menu
    MenuArray* mnuTagEditItems;  // "TagEdit": the name tools list's right-click menu
    MenuArray* mnuMp3NameItem;   // "Mp3Name": the name tools text's middle-press menu
    MenuArray* mnuPlayListItems; // "PlayList": the play-list names' right-click menu
};

// Holds the program's context menus; never shown itself. Each menu's one handler tells
// the items apart by index and runs the windows' commands. The check marks only show
// state that lives in the windows: the player's follow-on mode and the play-list's
// random order.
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

    explicit Menus(Application& app);

    // Each menu opens at a point of the screen.
    void ShowSongMenu(QPoint at);
    void ShowTagEditMenu(QPoint at);
    void ShowMp3NameMenu(QPoint at);
    void ShowPlayListMenu(QPoint at);
    // The move item names the song it moves: "Move... " and the name.
    void SetMoveCaption(const QString& name);

    // The Song menu's one handler; an index outside 0 to 10 does nothing.
    void mnuSongItemClick(int index);
    // The name tools menus' handlers, by the item's index.
    void mnuTagEditItemsClick(int index);
    void mnuMp3NameItemClick(int index);
    // The play-list menu's one handler.
    void mnuPlayListItemsClick(int index);

    // For tests, which act on the menus as the user does.
    MenusForm& FormForTesting() { return *this; }

private:
    void ShowFollowing(FollowOn mode);
    void OpenNameTools();
    void SwitchPlayList();

    Application& app_;
};

} // namespace zel
