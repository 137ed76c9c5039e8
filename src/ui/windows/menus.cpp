#include "ui/windows/menus.h"

#include "player/player.h"
#include "ui/controls/formcontrols.h"
#include "ui/skins/skinlook.h"

namespace zel {

namespace {

// Green on black, like the skins.
void SkinMenu(MenuArray& menu)
{
    ApplySkinStyle(*menu.Menu());
}

} // namespace

Menus::Menus(Player& player)
    : QWidget(nullptr)
    , player_(player)
{
    setWindowTitle(QStringLiteral("Menus"));
    mnuSongItem = new MenuArray(
        QStringLiteral("Song"),
        {QStringLiteral("Mp3 Name Tools"), QStringLiteral("Refresh"), QStringLiteral("Delete Song"),
         QStringLiteral("Options"), QStringLiteral("Auto Play"), QStringLiteral("Repeat Song"),
         QStringLiteral("Repeat All"), QStringLiteral("PlayList"), QStringLiteral("Song Search"),
         QStringLiteral("-"), QStringLiteral("About..."), QStringLiteral("Mp3 Info")},
        this);
    mnuSongItem->SetVisible(RepeatAll, false);
    mnuSongItem->SetEnabled(RepeatAll, false);
    mnuSongItem->SetVisible(Mp3Info, false);
    SkinMenu(*mnuSongItem);
    connect(mnuSongItem, &MenuArray::Click, this, &Menus::mnuSongItemClick);

    mnuTagEditItems = new MenuArray(QStringLiteral("TagEdit"),
                                    {QStringLiteral("Move..."), QStringLiteral("Refresh")}, this);
    SkinMenu(*mnuTagEditItems);
    connect(mnuTagEditItems, &MenuArray::Click, this, &Menus::mnuTagEditItemsClick);
    mnuMp3NameItem = new MenuArray(QStringLiteral("Mp3Name"), {QStringLiteral("Use Tag")}, this);
    SkinMenu(*mnuMp3NameItem);
    connect(mnuMp3NameItem, &MenuArray::Click, this, &Menus::mnuMp3NameItemClick);

    mnuPlayListItems =
        new MenuArray(QStringLiteral("PlayList"),
                      {QStringLiteral("Clear"), QStringLiteral("Load"), QStringLiteral("Save"),
                       QStringLiteral("-"), QStringLiteral("Random"), QStringLiteral("Sort List")},
                      this);
    SkinMenu(*mnuPlayListItems);
    connect(mnuPlayListItems, &MenuArray::Click, this, &Menus::mnuPlayListItemsClick);

    // The marks show the player's mode from the moment the menus exist.
    ShowFollowing(player_.Following());
    connect(&player_, &Player::FollowingChanged, this, &Menus::ShowFollowing);
}

void Menus::ShowSongMenu(QPoint at)
{
    mnuSongItem->Popup(at);
}

void Menus::ShowTagEditMenu(QPoint at)
{
    mnuTagEditItems->Popup(at);
}

void Menus::ShowMp3NameMenu(QPoint at)
{
    mnuMp3NameItem->Popup(at);
}

void Menus::ShowPlayListMenu(QPoint at)
{
    mnuPlayListItems->Popup(at);
}

void Menus::SetMoveCaption(const QString& name)
{
    QString shown = name;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&")); // a name's "&" is no shortcut
    mnuTagEditItems->SetCaption(MoveSong, QStringLiteral("Move... ") + shown);
}

void Menus::ShowFollowing(FollowOn mode)
{
    mnuSongItem->SetChecked(AutoPlay, mode == FollowOn::AutoPlay);
    mnuSongItem->SetChecked(RepeatSong, mode == FollowOn::RepeatSong);
    mnuSongItem->SetChecked(RepeatAll, mode == FollowOn::RepeatAll);
}

void Menus::ShowRandomPlay(bool on)
{
    mnuPlayListItems->SetChecked(PlayListRandom, on);
}

void Menus::mnuTagEditItemsClick(int index)
{
    if (index == MoveSong)
        emit MoveSongChosen();
    else if (index == RefreshList)
        emit RefreshListChosen();
}

void Menus::mnuMp3NameItemClick(int index)
{
    if (index == UseTag)
        emit UseTagChosen();
}

void Menus::mnuPlayListItemsClick(int index)
{
    switch (index) {
    case PlayListClear:
        emit PlayListClearChosen();
        break;
    case PlayListLoad:
        emit PlayListLoadChosen();
        break;
    case PlayListSave:
        emit PlayListSaveChosen();
        break;
    case PlayListRandom:
        emit PlayListRandomChosen();
        break;
    case PlayListSort:
        // A mark that nothing reads: neither list is ever sorted, so names and times stay
        // paired by position.
        mnuPlayListItems->SetChecked(PlayListSort, !mnuPlayListItems->Checked(PlayListSort));
        break;
    default:
        break;
    }
}

void Menus::mnuSongItemClick(int index)
{
    switch (index) {
    case NameTools:
        emit NameToolsChosen();
        break;
    case Refresh:
        emit RefreshChosen();
        break;
    case DeleteSong:
        emit DeleteSongChosen();
        break;
    case AutoPlay:
        player_.SwitchAutoPlay();
        break;
    case RepeatSong:
        emit RepeatSongChosen();
        break;
    case RepeatAll:
        player_.SwitchRepeatAll();
        break;
    case PlayList:
        emit PlayListChosen();
        break;
    case SongSearch:
        emit SongSearchChosen();
        break;
    case Options:
        emit OptionsChosen();
        break;
    case About:
        emit AboutChosen();
        break;
    default:
        break;
    }
}

} // namespace zel
