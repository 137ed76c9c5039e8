/*
 * Builds the player's popup menus and carries out their entries. Each MenuArray reports a click as
 * an index to its handler, which runs a command of a window obtained from Application. The marks
 * on the entries are state and not just display: the Switch methods read a mark to decide between
 * on and off, and set the player's timers along with it where there are any. Two free functions at
 * the end arrange the player and the playlist window on the screen.
 */
#include "core/windows/menus.h"

#include "core/application.h"
#include "core/mediaplayer.h"
#include "core/windows/about.h"
#include "core/windows/formatmp3.h"
#include "core/windows/frmoptions.h"
#include "core/windows/mp3frm.h"
#include "core/windows/playlist.h"
#include "core/windows/songsearch.h"
#include "desktop/shellops.h"
#include "platform/error.h"
#include "platform/formcontrols.h"
#include "platform/helpers.h"
#include "platform/listcontrols.h"
#include "platform/timer.h"
#include "platform/twips.h"

namespace zel {

namespace {

// Green on black, like the skins.
void SkinMenu(MenuArray& menu)
{
    menu.Menu()->setStyleSheet(
        QStringLiteral("QMenu { background: black; color: #00ff00; border: 1px solid #00a000; }"
                       "QMenu::item:selected { background: #00ff00; color: black; }"
                       "QMenu::item:disabled { color: #006000; }"
                       "QMenu::separator { height: 1px; background: #006000; margin: 2px 4px; }"));
}

} // namespace

Menus::Menus(Application& app)
    : QWidget(nullptr)
    , app_(app)
{
    setWindowTitle(QStringLiteral("Menus"));
    // A caption's position is the index that the handlers and SetChecked use, so the order here
    // has to agree with the index constants; a caption put in the middle shifts all those after
    // it.
    mnuSongItem = new MenuArray(
        QStringLiteral("Song"),
        {QStringLiteral("Mp3 Name Tools"), QStringLiteral("Refresh"), QStringLiteral("Delete Song"),
         QStringLiteral("Options"), QStringLiteral("Auto Play"), QStringLiteral("Repeat Song"),
         QStringLiteral("Repeat All"), QStringLiteral("PlayList"), QStringLiteral("Song Search"),
         QStringLiteral("-"), QStringLiteral("About..."), QStringLiteral("Mp3 Info")},
        this);
    // Hiding an entry, unlike leaving it out, keeps the indices of the entries behind it, such as
    // PlayList.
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
}

// The caption is put together from the fixed text each time, so names do not pile up. "Rock &
// Roll" is set as "Move... Rock && Roll", which the menu shows with a single "&".
void Menus::SetMoveCaption(const QString& name)
{
    QString shown = name;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&")); // a name's "&" is no shortcut
    mnuTagEditItems->SetCaption(MoveSong, QStringLiteral("Move... ") + shown);
}

void Menus::mnuTagEditItemsClick(int index)
{
    // Asked before NameTools() is used, so a click while that window does not exist has no effect.
    if (!app_.HasNameTools())
        return;
    if (index == MoveSong)
        app_.NameTools().MoveCommand();
    else if (index == RefreshList)
        app_.NameTools().RefreshCommand();
}

void Menus::mnuMp3NameItemClick(int index)
{
    if (index == 0 && app_.HasNameTools())
        app_.NameTools().UseTag();
}

// Both windows make way for the name tools, which receive the pointed song, the folder and the
// selected row of the player's file list. There may be no playlist window, hence the check.
void Menus::OpenNameTools()
{
    Mp3Frm& player = app_.Player();
    player.hide();
    if (QWidget* playlist = app_.PlaylistWindow())
        playlist->hide();
    app_.NameTools().ShowFromPlayer(player.PointedSong, player.File1->Path(),
                                    player.File1->ListIndex());
}

void Menus::mnuPlayListItemsClick(int index)
{
    Playlist& playlist = *app_.PlaylistWindow();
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
    case PlayListRandom: {
        // The mark and RandomPlay always agree; switching on plays a random entry at once.
        const bool on = !mnuPlayListItems->Checked(PlayListRandom);
        mnuPlayListItems->SetChecked(PlayListRandom, on);
        playlist.RandomPlay = on;
        // Only switching on starts Timer3; switching off changes just the mark and RandomPlay.
        if (on)
            playlist.Timer3->SetEnabled(true);
        break;
    }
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
        player.File1->Refresh();
        player.FillNameList();
        break;
    case DeleteSong:
        DeletePointedSong();
        break;
    case AutoPlay:
        SwitchAutoPlay();
        break;
    case RepeatSong:
        SwitchRepeatSong();
        break;
    case RepeatAll:
        SwitchRepeatAll();
        break;
    case PlayList:
        SwitchPlayList();
        break;
    case SongSearch:
        // Without a search window the click does nothing. An open one is moved back to the corner
        // as well: 15 twips are one pixel at 96 dots per inch.
        if (QWidget* search = app_.SongSearchWindow()) {
            search->move(TwipsToPixelsX(15), TwipsToPixelsY(15));
            search->show();
            search->raise(); // when it was open already, behind the player
            search->activateWindow();
        }
        break;
    case Options: {
        frmOptions& options = app_.OptionsWindow();
        options.show();
        options.raise();
        options.activateWindow();
        break;
    }
    case About:
        // The qualified name is needed because the index constant About hides the class of that
        // name inside this class. The player is hidden only once the window is known to exist, so
        // it cannot vanish with nothing in its place.
        if (zel::About* about = app_.AboutWindow()) {
            player.hide();
            about->show();
            about->raise();
            about->activateWindow();
        }
        break;
    // Indices without a case of their own, such as Mp3Info, are ignored.
    default:
        break;
    }
}

void Menus::ClearMarks(std::initializer_list<int> items)
{
    for (int item : items)
        mnuSongItem->SetChecked(item, false);
}

// The mark decides the direction, and mark and timer are set together in both. Switching on first
// removes the two repeat marks, so that at most one of the three is set.
void Menus::SwitchAutoPlay()
{
    Mp3Frm& player = app_.Player();
    if (mnuSongItem->Checked(AutoPlay)) {
        mnuSongItem->SetChecked(AutoPlay, false);
        player.AutoPlaySong->SetEnabled(false);
        return;
    }
    ClearMarks({RepeatSong, RepeatAll});
    mnuSongItem->SetChecked(AutoPlay, true);
    player.AutoPlaySong->SetEnabled(true);
}

void Menus::SwitchRepeatSong()
{
    Mp3Frm& player = app_.Player();
    if (mnuSongItem->Checked(RepeatSong)) {
        mnuSongItem->SetChecked(RepeatSong, false);
        player.Timer2->SetEnabled(false);
        // Stop may throw. The error is swallowed so that the steps after it still run and MenuOpen
        // is cleared either way.
        try {
            player.MediaPlayer1->Stop();
        } catch (const Error&) {
        }
        player.MenuOpen = false;
        return;
    }
    ClearMarks({RepeatAll, AutoPlay});
    mnuSongItem->SetChecked(RepeatSong, true);
    player.Timer2->SetEnabled(true);
    // The member of the player is the song to repeat, not the index constant of the same name used
    // above. It is taken at the moment of the click.
    player.RepeatSong = player.PointedSong;
}

// The mark is all that is switched here; unlike the other two modes, no timer goes with it.
void Menus::SwitchRepeatAll()
{
    if (mnuSongItem->Checked(RepeatAll)) {
        mnuSongItem->SetChecked(RepeatAll, false);
        return;
    }
    ClearMarks({RepeatSong, AutoPlay});
    mnuSongItem->SetChecked(RepeatAll, true);
}

void Menus::SwitchPlayList()
{
    QWidget* playlist = app_.PlaylistWindow();
    if (!playlist)
        return;
    // What is on the screen decides, not a mark, so the entry does the right thing also when the
    // playlist was hidden some other way.
    if (playlist->isVisible())
        HidePlaylist(app_.Player(), *playlist);
    else
        ShowPlaylistBelow(app_.Player(), *playlist);
}

void Menus::DeletePointedSong()
{
    Mp3Frm& player = app_.Player();
    // With no song pointed at there is no file to name, and nothing may reach ShellDeleteFile.
    if (player.PointedSong.isEmpty())
        return;
    try {
        // If the deletion throws, the refresh is skipped and the list stays as it was; the error
        // goes no further.
        ShellDeleteFile(player.SongPath(player.PointedSong), &player);
        player.File1->Refresh();
    } catch (const Error&) {
    }
}

void ShowPlaylistBelow(QWidget& player, QWidget& playlist)
{
    playlist.show();
    // The player goes to the top edge to leave room below it. This has to come before the next
    // line, which reads the new position.
    player.move(player.x(), 0);
    // The windows overlap by 30 twips, two pixels at 96 dots per inch: with a player 200 pixels
    // high at the top, the playlist starts at 198.
    playlist.move(player.x(), player.y() + player.height() - TwipsToPixelsY(30));
    // Showing the playlist can put it in front, so the player is raised afterwards to cover the
    // overlap and take the keyboard again.
    player.raise();
    player.activateWindow();
}

// The player's place before ShowPlaylistBelow is not remembered, so it is centred and not put back
// where it was.
void HidePlaylist(QWidget& player, QWidget& playlist)
{
    playlist.hide();
    CentreForm(&player);
}

} // namespace zel
