#pragma once

#include "base/error.h"
#include "player/songstart.h"
#include "ui/dialogs/songerrorbox.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace zel {

class Application;
class FileListBox;
class FitLabel;
class FormLabel;
class ListBox;
class ListItems;
class MediaPlayer;
class Mp3Info;
class PictureBox;
class ScrollBar;
class Timer;

// What follows the end of a song, as the Song menu's check marks show it; at most one
// mode at a time.
enum class FollowOn {
    None,
    AutoPlay,   // the next song of the list
    RepeatSong, // the right-clicked song again
    RepeatAll,  // a mark of its own that nothing acts on
};

// The player window's controls and the player state it keeps, by the names they have
// always had. They are the window's own: other windows and services use the intent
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
    Timer* Timer2;             // one tick after a song's end: hands on to Timer3 for a repeat
    Timer* Timer3;             // replays RepeatSong
    Timer* AutoPlaySong;       // starts the next song of the list
    Timer* Timer4;             // title scroll and tray tip
    MediaPlayer* MediaPlayer1; // the playback component, the application's
    zel::Mp3Info* Mp3Info;     // the metadata component, the application's

    QString PointedSong;   // the song list entry under the pointer, or the right-clicked one
    QString RepeatSong;    // the entry Repeat Song replays
    bool MenuOpen = false; // the Song menu froze PointedSong
    QString PlayState;     // "Paused" or "Playing" after the pause toggle
    std::int32_t CurrentIndex = 0;  // the entry auto-play advances from
    std::int16_t LastVolume = 0;    // the volume bar's last value
    FollowOn Mode = FollowOn::None; // what follows the end of a song
};

// The player window: a frameless skin holding the play buttons, the time display, the
// scrolling title, the seek and volume bars and the song list of the music folder. It
// plays through the application's playback component and is the one place that starts
// a song.
class Mp3Frm : public QWidget, private Mp3FrmForm {
    Q_OBJECT
public:
    static constexpr char Caption[] = "Vorby of Quenwick Mp3";
    // The volume bar's ends: its bottom, the quietest, and its top.
    static constexpr int QuietestBarVolume = -2290;
    static constexpr int LoudestBarVolume = 0;
    // How long auto-play rests after an entry that would not play before it tries the
    // next: a folder of songs that cannot play does not keep a core busy, and a broken
    // song among good ones costs a moment of silence, not seconds.
    static constexpr int AutoPlayRestMs = 100;

    Mp3Frm(Application& app, MediaPlayer& sound, zel::Mp3Info& metadata);
    ~Mp3Frm() override;

    // The player window load: shapes the buttons, adds the tray icon, reads the
    // settings, fills the song list and sets the volume bar.
    void Load();

    // The volume bar's value a stored Volume text gives at load: none for an empty or
    // zero text or one that is no number (the bar then takes the component's volume).
    // The bar refuses a value outside its range.
    static std::optional<int> StoredVolume(const QString& text);

    // Starts a song the way `start` names; true when it plays, or is still opening as
    // the call returns. A song that cannot be opened or played is reported as the start
    // says; one whose opening fails later, when the component's PlayerError tells, is
    // reported the same way, with the time display and title first put back as they were
    // before the start.
    bool StartSong(const SongStart& start);
    // The steps of a start after the song was opened and played, or failed to be, by
    // someone else: the command-line song, which sounds before this window exists.
    bool ShowStartedSong(const SongStart& start, const std::optional<Error>& failure);

    // The music folder, as the song list shows it.
    QString Folder() const;
    // The path of an entry of the music folder.
    QString SongPath(const QString& entry) const;
    // The song list's entries, read only.
    const ListItems& Songs() const;
    // The selected entry ("" for none) and its index (-1 for none).
    QString SelectedSong() const;
    int SelectedIndex() const;
    // The entry the Song menu acts on: the one right-clicked to open it.
    QString MenuSong() const;

    // "Set Path": the song list shows the folder and the name list is refilled. Raises
    // the list's error for a folder that cannot be shown, and nothing changes then.
    void ShowFolder(const QString& folder);
    // Reads the music folder again and refills the name list: the name tools' "Done". A
    // folder that has gone leaves the list empty.
    void RefreshSongs();
    // The Song menu's "Refresh": as RefreshSongs, and a folder that has gone or can no
    // longer be read says so, where an empty list alone would leave the user guessing.
    void RefreshCommand();
    // The options window's "Tool Tip Data" hint on the song list, until the pointer
    // next moves over a song.
    void ShowToolTipHint(bool on);
    // The name tools' volume keys: the sound moves `step` from the volume bar's last
    // value, within the bar's range; at the end of the range nothing happens.
    void StepVolume(int step);

    // The volume bar's value, and a move of it as a drag would make (the sound follows).
    int VolumeBar() const;
    void MoveVolumeBar(int value);

    // Commands of the buttons and labels.
    void PlayCommand();
    void PauseToggle();
    void StopCommand();
    void PreviousCommand();
    void NextCommand();
    // The desktop's previous and next while the player is paused or stopped: the list
    // moves on as the buttons move it, and the neighbour is opened without playing; the
    // player stays paused or stopped.
    void CuePrevious();
    void CueNext();
    void Mp3FolderCommand();
    // "X", and the window manager's close: the application's exit sequence.
    void ExitCommand();
    void MinimiseCommand();
    // Brings the player back to the front, as a left press on the tray icon does.
    void BringToFront();

    // The Song menu's commands on the player.
    void DeleteSongCommand(); // "Delete Song": the right-clicked song to the trash
    void SwitchAutoPlay();    // "Auto Play": on starts the next song at once
    void SwitchRepeatSong();  // "Repeat Song": on plays the right-clicked song; off stops
    void SwitchRepeatAll();   // "Repeat All": its own mark only
    FollowOn Following() const { return Mode; }

    // The exit's settings: the music folder and the volume bar's value.
    void SaveFolderAndVolume();
    // The unload, the exit's last step: ends the process (the exit has written the
    // settings).
    void Unload();

    // For tests, which act on the controls as the user does.
    Mp3FrmForm& FormForTesting() { return *this; }

signals:
    // A song has started to play.
    void SongStarted(const QString& path);
    // A song played to its end; the time display is reset already.
    void SongEnded();
    // A drag of the seek bar moved playing to the second.
    void Seeked(int seconds);
    // The volume bar moved, by the user, a command or the sound's own volume.
    void VolumeBarMoved(int value);
    // The follow-on mode changed.
    void FollowingChanged(FollowOn mode);
    // The song list's entries changed (another folder, a refresh).
    void SongsChanged();
    // Space in the song list: the entry is to be added to the play-list.
    void AddToPlayList(const QString& entry);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void Connect();
    void SetFollowing(FollowOn mode);
    // The failure of a start, as its Failure says.
    void ReportFailedStart(const SongStart& start, const Error& error);
    // After start steps that failed: the component stopped, the time display "0:00" and
    // nothing shown as playing.
    void ResetAfterFailedStart();
    void ResetTimeDisplay();
    // A start that failed has stopped whatever played before (opening a song does): the
    // time display stopped, the seek bar empty, the title line cleared and still.
    void ShowNothingPlaying();
    // Auto-play looks for the next song that plays, from the entry after CurrentIndex.
    void StartAutoPlay();
    // An entry auto-play tried would not play: the next one after a rest, until every
    // entry of the list has been tried once.
    void AutoPlayMissed();
    // Refills the hidden name list from the song list.
    void FillNameList();
    // The entries the previous and next buttons move to, -1 for none.
    int PreviousIndex() const;
    int NextIndex() const;
    // Selects the entry and starts it as the buttons do, or opens it and leaves it halted
    // or stopped.
    void StartEntry(int index, SongStart::Then then);
    // Halt while a song is paused, Stop while none plays.
    SongStart::Then KeepingState() const;
    // Selects the song list's entry of that name, raising the list's Click; nothing when
    // the list does not show it.
    void SelectEntry(const QString& entry);

    void File1Click();
    void File1DblClick();
    void File1KeyDown(int keyCode, int shift);
    void File1MouseDown(int button, int shift, QPoint point);
    void File1MouseMove(int buttons, int shift, QPoint point);

    void Timer1Tick();
    void Timer2Tick();
    void Timer3Tick();
    void Timer4Tick();
    void AutoPlaySongTick();
    void HScroll1Scroll();
    void VScroll1Change();
    void EndOfStream();
    void PlayerError();

    Application& app_;
    // The error box of the song starts, one at a time.
    SongErrorBox songErrors_;
    bool unloaded_ = false;
    // The whole second the seek bar was last set to by Timer1.
    int shownPosition_ = -1;
    // The start whose song is still opening.
    std::optional<SongStart> openingStart_;
    // The entries auto-play has tried in vain since it began to look.
    int autoPlayMisses_ = 0;
};

} // namespace zel
