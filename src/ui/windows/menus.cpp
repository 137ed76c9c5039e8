#include "ui/windows/menus.h"

#include "ui/application.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/twips.h"
#include "ui/skins/skinlook.h"
#include "ui/skins/skinnedwindow.h"
#include "ui/windows/about.h"
#include "ui/windows/formatmp3.h"
#include "ui/windows/frmoptions.h"
#include "ui/windows/mp3frm.h"
#include "ui/windows/playlist.h"
#include "ui/windows/songsearch.h"

namespace zel {

namespace {

// Green on black, like the skins.
void SkinMenu(MenuArray& menu)
{
    ApplySkinStyle(*menu.Menu());
}

} // namespace

Menus::Menus(Application& app)
    : QWidget(nullptr)
    , app_(app)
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

    // The marks show what the windows hold, from the moment the menus exist.
    Mp3Frm& player = app_.Player();
    ShowFollowing(player.Following());
    connect(&player, &Mp3Frm::FollowingChanged, this, &Menus::ShowFollowing);
    Playlist& playlist = app_.PlaylistWindow();
    mnuPlayListItems->SetChecked(PlayListRandom, playlist.PlaysAtRandom());
    connect(&playlist, &Playlist::RandomPlayChanged, this,
            [this](bool on) { mnuPlayListItems->SetChecked(PlayListRandom, on); });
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

void Menus::mnuTagEditItemsClick(int index)
{
    if (!app_.NameTools().Exists())
        return;
    if (index == MoveSong)
        app_.NameTools().Get().MoveCommand();
    else if (index == RefreshList)
        app_.NameTools().Get().RefreshCommand();
}

void Menus::mnuMp3NameItemClick(int index)
{
    if (index == UseTag && app_.NameTools().Exists())
        app_.NameTools().Get().UseTag();
}

void Menus::OpenNameTools()
{
    Mp3Frm& player = app_.Player();
    player.hide();
    app_.PlaylistWindow().hide();
    app_.NameTools().Get().ShowFromPlayer(player.MenuSong(), player.Folder(),
                                          player.SelectedIndex());
}

void Menus::mnuPlayListItemsClick(int index)
{
    Playlist& playlist = app_.PlaylistWindow();
    switch (index) {
    case PlayListClear:
        playlist.ClearCommand();
        break;
    case PlayListLoad:
        playlist.LoadCommand();
        break;
    case PlayListSave:
        playlist.SaveCommand();
        break;
    case PlayListRandom:
        playlist.SwitchRandom(); // its mark follows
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
    Mp3Frm& player = app_.Player();
    switch (index) {
    case NameTools:
        OpenNameTools();
        break;
    case Refresh:
        player.RefreshCommand();
        break;
    case DeleteSong:
        player.DeleteSongCommand();
        break;
    case AutoPlay:
        player.SwitchAutoPlay();
        break;
    case RepeatSong:
        player.SwitchRepeatSong();
        break;
    case RepeatAll:
        player.SwitchRepeatAll();
        break;
    case PlayList:
        SwitchPlayList();
        break;
    case SongSearch: {
        zel::SongSearch& search = app_.SongSearchWindow().Get();
        search.move(TwipsToPixelsX(15), TwipsToPixelsY(15));
        Present(search);
        break;
    }
    case Options:
        Present(app_.OptionsWindow());
        break;
    case About:
        player.hide();
        Present(app_.AboutWindow());
        break;
    default:
        break;
    }
}

void Menus::SwitchPlayList()
{
    Playlist& playlist = app_.PlaylistWindow();
    if (playlist.isVisible())
        playlist.CloseBelowPlayer();
    else
        playlist.OpenBelowPlayer();
}

} // namespace zel
