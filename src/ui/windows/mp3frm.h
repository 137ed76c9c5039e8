#pragma once

#include "base/error.h"
#include "player/player.h"
#include "ui/desktop/tray.h"
#include "ui/dialogs/songerrorbox.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace zel {

class FileListBox;
class FitLabel;
class FormLabel;
class ListBox;
class ListItems;
class MediaEngine;
class Mp3Info;
class PictureBox;
class Player;
struct PlayerOptions;
class ScrollBar;
class SongList;
class Timer;

// The player window's controls and the state of its song list's hover, by the names they
// have always had. They are the window's own: other windows and services use the intent
// methods and signals of Mp3Frm.
struct Mp3FrmForm {
    PictureBox* PicMainSkin;   // the skin; a press on it moves the window
    PictureBox* bPrev;         // previous button picture
    PictureBox* bPlay;         // play button picture
    PictureBox* bPause;        // pause button picture
    PictureBox* bStop;         // stop button picture
    PictureBox* bNext;         // next button picture
    FormLabel* Label3;         // previous hot spot under its button
    FormLabel* Label1;         // play hot spot
    FormLabel* Label10;        // pause hot spot
    FormLabel* Label2;         // stop hot spot
    FormLabel* Label4;         // next hot spot
    FitLabel* Text1;           // time display, position/length, shrunk to fit its box
    FormLabel* Label8;         // "Mp3 Folder": choose the music folder
    FormLabel* Label9;         // "_": minimise
    FormLabel* Label6;         // "X": exit
    FormLabel* Label7;         // scrolling title line
    ScrollBar* HScroll1;       // seek bar
    FileListBox* File1;        // song list of the music folder
    ScrollBar* VScroll1;       // volume bar, 0 at the top to -2290 at the bottom
    ListBox* List1;            // hidden name list, the songs without extension
    Timer* Timer1;             // time display and bars while a song plays
    Timer* Timer4;             // title scroll and tray tip
    MediaEngine* MediaPlayer1; // the playback component, the application's
    zel::Mp3Info* Mp3Info;     // the metadata component, the application's

    QString PointedSong;   // the song list entry under the pointer, or the right-clicked one
    bool MenuOpen = false; // the Song menu froze PointedSong
};

// The player window: a frameless skin holding the play buttons, the time display, the
// scrolling title, the seek and volume bars and the song list of the music folder. It
// shows what the player (the controller behind it) tells, and hands the clicks on its
// buttons, bars and list to it; the player plays from this window's song list.
class Mp3Frm : public QWidget, private Mp3FrmForm {
    Q_OBJECT
public:
    static constexpr char Caption[] = "Vorby of Quenwick Mp3";

    // `restoreHooks` are what a left press on the tray icon hides around the player.
    Mp3Frm(Player& controller, MediaEngine& sound, zel::Mp3Info& metadata,
           const PlayerOptions& options, TrayRestoreHooks restoreHooks);
    ~Mp3Frm() override;

    // The player window load: shapes the buttons, adds the tray icon, reads the
    // settings, fills the song list and sets the volume bar.
    void Load();

    // The song list's entries, read only.
    const ListItems& Songs() const;
    // The selected entry's index (-1 for none).
    int SelectedIndex() const;
    // The entry the Song menu acts on: the one right-clicked to open it.
    QString MenuSong() const;

    // Reads the music folder again and refills the name list: the name tools' "Done". A
    // folder that has gone leaves the list empty.
    void RefreshSongs();
    // The Song menu's "Refresh": as RefreshSongs, and a folder that has gone or can no
    // longer be read says so, where an empty list alone would leave the user guessing.
    void RefreshCommand();
    // The options window's "Tool Tip Data" hint on the song list, until the pointer
    // next moves over a song.
    void ShowToolTipHint(bool on);

    // "Mp3 Folder": the folder picker, or the folder chooser window.
    void Mp3FolderCommand();
    // "X", and the window manager's close: the application's exit sequence.
    void ExitCommand();
    void MinimiseCommand();
    // Brings the player back to the front, as a left press on the tray icon does.
    void BringToFront();

    // The Song menu's commands on the player's list.
    void DeleteSongCommand(); // "Delete Song": the right-clicked song to the trash
    // "Repeat Song": on plays the right-clicked song; off stops, and the menu's hold on
    // the entry ends.
    void SwitchRepeatSong();

    // The exit's settings: the music folder and the volume bar's value.
    void SaveFolderAndVolume();
    // The unload, the exit's last step: the process ends (the exit has written the
    // settings).
    void Unload();

    // For tests, which act on the controls as the user does.
    Mp3FrmForm& FormForTesting() { return *this; }

signals:
    // The song list's entries changed (another folder, a refresh).
    void SongsChanged();
    // Space in the song list: the entry is to be added to the play-list.
    void AddToPlayList(const QString& entry);
    // A right press on the song list: the Song menu opens at the point of the screen.
    void SongMenuRequested(QPoint at);
    // "Mp3 Folder" without the folder picker: the folder chooser window shows.
    void FolderChooserRequested();
    // "X", or the window manager's close: the exit sequence runs.
    void ExitRequested();
    // The unload: the process ends.
    void Unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class FileSongs;

    void CreateControls();
    void Connect();
    // What the player tells: the start's display steps, the display of nothing playing,
    // and the boxes of songs that could not play.
    void ConnectPlayer();
    void ShowFailure(const Error& error, FailureBox box, QWidget* owner);
    void ResetTimeDisplay();
    // A start that failed has stopped whatever played before (opening a song does): the
    // time display stopped, the seek bar empty, the title line cleared and still.
    void ShowNothingPlaying();
    // The volume bar shows the player's volume; moved so, it tells the player nothing.
    void ShowVolume(int value);
    // Refills the hidden name list from the song list.
    void FillNameList();

    void File1KeyDown(int keyCode, int shift);
    void File1MouseDown(int button, int shift, QPoint point);
    void File1MouseMove(int buttons, int shift, QPoint point);

    void Timer1Tick();
    void Timer4Tick();
    void VScroll1Change();

    Player& controller_;
    const PlayerOptions& options_;
    TrayRestoreHooks restoreHooks_;
    std::unique_ptr<FileSongs> songList_;
    // The error box of the songs, one at a time.
    SongErrorBox songErrors_;
    bool unloaded_ = false;
    bool showingVolume_ = false;
    // The whole second the seek bar was last set to by Timer1.
    int shownPosition_ = -1;
};

} // namespace zel
