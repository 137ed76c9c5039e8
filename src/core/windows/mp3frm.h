#pragma once

#include "metadata/mp3info.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zel {

class Application;
class Error;
class FileListBox;
class FitLabel;
class FormLabel;
class ListBox;
class MediaPlayer;
class PictureBox;
class ScrollBar;
class TickerLabel;
class Timer;

// The player window: a frameless skin holding the play buttons, the time display, the
// scrolling title, the seek and volume bars and the song list of the music folder. It
// owns the playback and metadata components for the life of the process and keeps the
// player state the other windows share.
class Mp3Frm : public QWidget {
    Q_OBJECT
public:
    static constexpr char Caption[] = "Vorby of Quenwick Mp3";
    // The volume bar's bottom; its top is 0, the loudest.
    static constexpr int QuietestBarVolume = -2290;

    // Owns `player` as its playback component, or a new one when none is given.
    explicit Mp3Frm(Application& app, std::unique_ptr<MediaPlayer> player = nullptr);
    ~Mp3Frm() override;

    // The player window load: shapes the buttons, adds the tray icon, reads the
    // settings, fills the song list and sets the volume bar.
    void Load();

    // The start steps: open the song, play it, start the time display, show the title
    // (then four spaces) and start its scroll. Raises the component's error when the
    // song cannot be opened or played.
    void StartSteps(const QString& path, const QString& title);
    // After start steps that raised: the component stopped, the time display "0:00" and
    // still, the position bar at its start.
    void ResetAfterFailedStart();
    // Runs `steps`, which start a song, and hands their failure to `failed`: at once, or
    // later when the song was still opening as the steps returned and its opening fails
    // (the component's PlayerError). A late failure first puts back the time display and
    // title that the steps had started, so `failed` finds them as after a failure at once.
    void StartSong(const std::function<void()>& steps, std::function<void(const Error&)> failed);
    // The path of a song list entry in the music folder.
    QString SongPath(const QString& entry) const;

    // Commands of the buttons and labels.
    void PlayCommand();
    void PauseToggle();
    void StopCommand();
    void PreviousCommand();
    void NextCommand();
    void Mp3FolderCommand();
    void ExitCommand();
    void MinimiseCommand();
    // The unload: saves the folder and volume and ends the process.
    void Unload();
    // Refills the hidden name list from the song list.
    void FillNameList();
    // The volume bar's value a stored Volume text gives at load: none for an empty or
    // zero text or one that is no number (the bar then takes the component's volume).
    // The bar refuses a value outside its range.
    static std::optional<int> StoredVolume(const QString& text);

    // Shared player state.
    QString PointedSong;   // the song list entry under the pointer, or the right-clicked one
    QString RepeatSong;    // the entry Repeat Song replays
    bool MenuOpen = false; // the Song menu froze PointedSong
    QString PlayState;     // "Paused" or "Playing" after the pause toggle
    std::int32_t CurrentIndex = 0; // the entry auto-play advances from
    std::int16_t LastVolume = 0;   // the volume bar's last value

    // Controls.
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
    TickerLabel* Label7;       // scrolling title line
    ScrollBar* HScroll1;       // seek bar
    FileListBox* File1;        // song list of the music folder
    ScrollBar* VScroll1;       // volume bar, 0 at the top to -2290 at the bottom
    ListBox* List1;            // hidden name list, the songs without extension
    Timer* Timer1;             // time display and bars while a song plays
    Timer* Timer2;             // one tick after a song's end: hands on to Timer3 for a repeat
    Timer* Timer3;             // replays RepeatSong
    Timer* AutoPlaySong;       // starts the next song of the list
    Timer* Timer4;             // title scroll and tray tip
    MediaPlayer* MediaPlayer1; // the playback component
    zel::Mp3Info Mp3Info;      // the metadata component shared by every window

signals:
    // The exit sequence has begun; nothing from outside should start anything now.
    void Exiting();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void Connect();

    void File1Click();
    void File1DblClick();
    void File1KeyDown(int keyCode, int shift);
    void File1MouseDown(int button, int shift, QPoint point);
    void File1MouseMove(int buttons, int shift, QPoint point);
    void EnterStart();
    void SaveFolderAndVolume();
    void ResetTimeDisplay();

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
    bool unloaded_ = false;
    // The whole second the seek bar was last set to by Timer1.
    int shownPosition_ = -1;
    // The failure handling of a start whose song is still opening, and what the display
    // showed before that start.
    struct OpeningStart {
        std::function<void(const Error&)> failed;
        bool timeShown = false;
        QString title;
        bool titleScrolls = false;
    };
    std::optional<OpeningStart> openingStart_;
};

} // namespace zel
