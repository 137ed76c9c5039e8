#pragma once

#include "base/error.h"
#include "player/songstart.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class QWidget;

namespace zel {

class MediaEngine;
class SongList;
class Timer;

// What follows the end of a song, as the Song menu's check marks show it; at most one
// mode at a time.
enum class FollowOn {
    None,
    AutoPlay,   // the next song of the list
    RepeatSong, // the right-clicked song again
    RepeatAll,  // a mark of its own that nothing acts on
};

// How the player window tells a song that could not start or play.
enum class FailureBox {
    SongError, // the error box of the songs, one at a time
    NotFound,  // "Song Not Found In Current Directory"
    Report,    // the error box, then a pause of 300 event yields
};

// The player's state and its follow-on timers, by the names they have always had.
struct PlayerState {
    Timer* Timer2;       // one tick after a song's end: hands on to Timer3 for a repeat
    Timer* Timer3;       // replays RepeatSong
    Timer* AutoPlaySong; // starts the next song of the list

    QString RepeatSong;             // the entry Repeat Song replays
    QString PlayState;              // "Paused" or "Playing" after the pause toggle
    std::int32_t CurrentIndex = 0;  // the entry auto-play advances from
    std::int16_t LastVolume = 0;    // the volume bar's last value
    FollowOn Mode = FollowOn::None; // what follows the end of a song
};

// The player without its window: it plays the songs of the song list through the engine,
// keeps the list's place, moves to the previous and next entry (around the ends), plays
// on after a song's end as auto-play and repeat ask, and is the one place that starts a
// song. The player window shows what it tells by its signals and forwards the user's
// commands to it; MPRIS, the play-list, the search and the name tools start their songs
// here too.
//
// A start runs the same steps whoever asks (SongStart names how one differs): open the
// song, play it, start the time display, show the title, start the title's scroll; what a
// song that cannot play shows is the start's own. The display steps are signals, raised
// at the step they stand for, so the window's display follows in the order the steps run.
class Player : public QObject, private PlayerState {
    Q_OBJECT
public:
    // The volume's range, as the volume bar shows it: its bottom, the quietest, and its
    // top.
    static constexpr int QuietestVolume = -2290;
    static constexpr int LoudestVolume = 0;
    // How long auto-play rests after an entry that would not play before it tries the
    // next: a folder of songs that cannot play does not keep a core busy, and a broken
    // song among good ones costs a moment of silence, not seconds.
    static constexpr int AutoPlayRestMs = 100;

    // The engine may be playing already: the command-line song starts before the player
    // is made.
    explicit Player(MediaEngine& engine, QObject* parent = nullptr);
    ~Player() override;

    // The list the player plays from; until one is given, a list without entries.
    void SetSongList(SongList* songs);

    // The volume a stored Volume text gives at the start: none for an empty or zero text
    // or one that is no number (the volume then stays the engine's). A value outside
    // QuietestVolume to LoudestVolume is given as it is, for the caller to refuse.
    static std::optional<int> StoredVolume(const QString& text);

    // The music folder, as the song list shows it, and the path of one of its entries.
    QString Folder() const;
    QString SongPath(const QString& entry) const;
    // "Set Path": the song list shows the folder, and FolderShown follows. Raises the
    // list's error for a folder that cannot be shown, and nothing changes then.
    void ShowFolder(const QString& folder);

    // Starts a song the way `start` names; true when it plays, or is still opening as
    // the call returns. A song that cannot be opened or played is reported as the start
    // says; one whose opening fails later, when the engine's PlayerError tells, is
    // reported the same way, with the display first told that nothing plays.
    bool StartSong(const SongStart& start);
    // The steps of a start after the song was opened and played, or failed to be, by
    // someone else: the command-line song, which sounds before the player exists.
    bool ShowStartedSong(const SongStart& start, const std::optional<Error>& failure);

    // The song list's Click (also raised by a selection from code): the selected entry
    // becomes auto-play's place. Its DblClick and Enter start the selected entry.
    void ListClick();
    void ListDoubleClick();
    void ListEnter();

    // Commands of the buttons.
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

    // The Song menu's follow-on modes.
    void SwitchAutoPlay(); // "Auto Play": on starts the next song at once
    // "Repeat Song": on plays `entry` (the right-clicked song) now and after every end;
    // off stops playing.
    void SwitchRepeatSong(const QString& entry);
    void SwitchRepeatAll(); // "Repeat All": its own mark only
    FollowOn Following() const { return Mode; }

    // The volume, as the volume bar last gave it, and a move of it as a drag of the bar
    // makes: the sound follows and VolumeChanged tells. A value outside QuietestVolume to
    // LoudestVolume is refused, and nothing changes.
    int Volume() const { return LastVolume; }
    void SetVolume(int value);
    // The volume bar's thumb on its way: the sound follows at once, and VolumeChanged
    // waits for the drag's end (a SetVolume).
    void DragVolume(int value);
    // The name tools' volume keys: the sound moves `step` from the volume bar's last
    // value, within the bar's range; at the end of the range nothing happens. The bar
    // follows the sound.
    void StepVolume(int step);
    // A drag of the seek bar to the second: playing moves there, and Seeked tells.
    void Seek(int seconds);

    // For tests, which look at the state and the timers as the window's tests look at
    // its controls.
    PlayerState& FormForTesting() { return *this; }

signals:
    // The display steps of a start, in their order: the time display follows the song,
    // the title line shows `title` (before its four spaces), the title scrolls and the
    // tray tip follows the song.
    void TimeDisplayStarted();
    void TitleShown(const QString& title);
    void TitleScrollStarted();
    // A start failed and stopped what played before (opening a song does): the time
    // display and the title's scroll stop, the seek bar empties, the title line clears.
    void NothingPlaying();
    // As NothingPlaying, for a start that stops the player after its box: the time
    // display then reads "0:00".
    void StoppedAfterFailure();
    // Stop: the time display and the title's scroll stop, the title line clears.
    void Stopped();
    // A song could not start or play: the window shows `error` in the box, over `owner`
    // (the player window when none is given).
    void Failed(const Error& error, FailureBox box, QWidget* owner);

    // A song played to its end: the time display and the title's scroll stop, and an open
    // play-list plays its next entry. Auto-play and repeat follow after.
    void SongEnded();
    // A song that follows another has started: auto-play's next or Repeat Song's replay.
    // The Song menu's hold on the entry it was opened for ends with it.
    void FollowOnStarted();
    // "Set Path" showed a folder.
    void FolderShown();
    // The follow-on mode changed.
    void FollowingChanged(FollowOn mode);
    // The volume moved, by the user, a command or the sound's own volume.
    void VolumeChanged(int value);
    // A drag of the seek bar moved playing to the second.
    void Seeked(int seconds);

private:
    SongList& Songs() const;
    // The selected entry, "" for none.
    QString SelectedEntry() const;
    void SetFollowing(FollowOn mode);
    // The failure of a start, as its Failure says.
    void ReportFailedStart(const SongStart& start, const Error& error);
    // After start steps that failed: the engine stopped and the display told so.
    void StopAfterFailure();
    // Auto-play looks for the next song that plays, from the entry after CurrentIndex.
    void StartAutoPlay();
    // An entry auto-play tried would not play: the next one after a rest, until every
    // entry of the list has been tried once.
    void AutoPlayMissed();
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

    void EndOfStream();
    void PlayerError();
    void Timer2Tick();
    void Timer3Tick();
    void AutoPlaySongTick();

    MediaEngine& engine_;
    SongList* songs_ = nullptr;
    // The start whose song is still opening.
    std::optional<SongStart> openingStart_;
    // The entries auto-play has tried in vain since it began to look.
    int autoPlayMisses_ = 0;
};

} // namespace zel
