#pragma once

#include "platform/error.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

struct mpv_handle;
struct mpv_event;

namespace zel {

// Error numbers of the playback component. They sit above the run-time's own numbers;
// the file checks use the run-time ones (FileNotFound, PathFileAccess, PermissionDenied,
// InvalidArgument) so the error box reads as it does for any other file access.
namespace PlayerErrorNumber {
// The sound engine could not be started; the description says why.
inline constexpr int EngineUnavailable = 40001;
// Play or Pause with no song open.
inline constexpr int NothingOpen = 40002;
// The engine refused the file: no audio in it, unknown format, damaged beyond use.
inline constexpr int NotPlayable = 40003;
// Opening took longer than MediaPlayer::OpenTimeoutMs.
inline constexpr int OpenTimedOut = 40004;
// Playing stopped on an error after the song had opened (kept for PlayerError).
inline constexpr int PlaybackFailed = 40005;
// The engine refused a command on an open song (seek, pause, volume).
inline constexpr int CommandFailed = 40006;
} // namespace PlayerErrorNumber

// The one playback component of the program: plays one song at a time through the
// user's default sound output. It owns the sound engine (libmpv); nothing else talks to
// the engine. It is created, called and raises its signals on the user-interface thread
// only; the engine's own threads merely queue a call into the event loop.
//
// ZELMP3_MPV_OPTIONS (comma-separated name=value engine options, so a value cannot hold
// a comma; a name alone means "yes") is read once, in the constructor, and applied after
// the component's own settings, so it can replace the sound output (tests use ao=null or
// ao=pcm).
//
// The engine starts on a thread of its own while the program goes on (loading it is most
// of a start-up's time); the first call that needs it waits for it.
//
// Errors are zel::Error with source "MediaPlayer". The getters never throw.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    // Longest wait for a song to open, in FileName put and in Play after Stop or the end.
    static constexpr int OpenTimeoutMs = 2000;
    // The range of Volume: hundredths of a decibel of attenuation, 0 the loudest.
    static constexpr int QuietestVolume = -10000;
    static constexpr int LoudestVolume = 0;

    // Sets LC_NUMERIC to "C" (the engine refuses any other number format; QApplication
    // sets the user's one) and starts the engine. Never throws: when the engine cannot
    // be started, FileName put, Play and Pause raise EngineUnavailable with the reason,
    // and everything else behaves as with no song open.
    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // The path last given to SetFileName, exactly as given, while it is open; it stays
    // through Stop and the end of the song. "" when nothing is open, also after a failed
    // SetFileName.
    QString FileName() const;

    // Opens the song, halted at its start, so the next Play plays it. Whatever played
    // before stops first. Returns once the song is open (at most OpenTimeoutMs) or
    // throws: FileNotFound (no such file or folder, or an empty path), PathFileAccess (a
    // folder, or not an ordinary file: devices, pipes and sockets are never opened),
    // PermissionDenied (unreadable), NotPlayable (no sound the engine can play; the
    // description carries the engine's reason), OpenTimedOut, EngineUnavailable. After a
    // failure nothing is open.
    void SetFileName(const QString& path);

    // The playing position in seconds; the halted one while paused. 0 when nothing is
    // open, after Stop and after the end. One read of an engine property, no wait on
    // decoding: cheap enough for a display timer's every tick.
    double CurrentPosition() const;

    // Moves playing to the position in seconds from the start, also while paused (Play
    // then goes on from there). A negative one means the start; one past the end ends
    // the song. Ignored when nothing is open, after Stop and after the end. Throws
    // InvalidArgument for a value that is not a finite number, CommandFailed when the
    // engine refuses.
    void SetCurrentPosition(double seconds);

    // The length of the open song in seconds, known as soon as SetFileName returns and
    // kept through Stop and the end; the value is held here, so reading it costs
    // nothing. 0 when nothing is open or the length is unknown.
    double Duration() const;

    // The last value put (0 at start), also when no song is open.
    int Volume() const;

    enum class PlaybackState { Stopped, Paused, Playing };
    // Playing or halted in the open song; Stopped when nothing is open, after Stop and
    // after the end (also while Play opens the song again).
    PlaybackState State() const;
    // How many times a song has been opened: each SetFileName and each Play that opens
    // the song again after Stop or its end. A new number means playing began anew.
    std::uint64_t OpenCount() const { return openCount_; }

    // Attenuates the sound by hundredthsOfDb / 100 decibels (−600 is 6 dB quieter). The
    // setting holds for every later song. Throws InvalidArgument outside
    // QuietestVolume … LoudestVolume (the volume then stays as it was), CommandFailed
    // when the engine refuses.
    void SetVolume(int hundredthsOfDb);

    // Plays the open song: from where it was paused or moved to, otherwise from its start
    // (also after Stop and after the end, reopening the file within OpenTimeoutMs). Throws
    // NothingOpen with no song open, EngineUnavailable, and on reopening the errors of
    // SetFileName except that FileName stays.
    void Play();

    // Halts playing in place. Does nothing when stopped or at the end. Throws NothingOpen
    // with no song open, EngineUnavailable, CommandFailed.
    void Pause();

    // Halts playing and rewinds; FileName and Duration stay. Never throws; does nothing
    // when nothing plays.
    void Stop();

    // The details of the last PlayerError (number PlaybackFailed), for the error box.
    // Number 0 and an empty description before the first one.
    Error LastError() const;

    // Whether the position moves on with the clock: a song plays, neither paused nor
    // waiting for a move to land or for its sound to start. Only then does the position
    // change without a StateChanged.
    bool Advancing() const;

signals:
    // The open song has played to its end; result is always 0. Not raised by Stop, by
    // a new SetFileName, nor for a song that was replaced before its end was reported.
    void EndOfStream(int result);

    // Playing the open song failed after it had opened; LastError holds why. The song
    // counts as stopped afterwards.
    void PlayerError();

    // Something a display of the player shows has changed other than by the clock:
    // State(), FileName() or OpenCount() (a song opened, started, halted, stopped or
    // ended), a move landed, the sound started or halted, the length or the volume
    // changed. Raised from the event loop, never inside a call, once for a burst of
    // changes: the changes of one command (open, then play) come as one signal, so a
    // display can sleep between them and wake only when the next whole second is due.
    void StateChanged();

private:
    struct MpvDeleter {
        void operator()(mpv_handle* handle) const;
    };

    // A signal found while a call waited on the engine; it is raised from the event loop,
    // never from inside the call.
    enum class Pending { None, EndOfStream, PlayerError };

    // Called on the engine's threads.
    static void WakeUp(void* context);

    void Start(const QString& extraOptions);
    // Waits for the engine's start; every member that reaches the engine calls it first.
    void Ready() const;
    void RequireEngine() const;
    void Load(bool paused);
    void WaitForSeek();
    void SetPaused(bool paused);
    int ApplyVolume();
    void QueueDrain();
    void DrainEvents();
    // Handles one event. Returns the signal it calls for, which the caller raises or,
    // inside a call, keeps for the event loop.
    Pending Dispatch(const mpv_event& event);
    void Raise(Pending signal);
    void MarkStatusChanged();
    void StopEngine();
    // Queues one StateChanged check for the event loop: it is raised there when State(),
    // FileName() or OpenCount() differ from what the last one told.
    void NoteState();
    QString EngineReason(int mpvError) const;
    [[noreturn]] void FailOpen(int number, const QString& why);

    std::unique_ptr<mpv_handle, MpvDeleter> mpv_;
    std::optional<Error> engineError_;
    QString path_;
    QByteArray enginePath_;
    // The engine's playlist entry of the song being opened or played; 0 for none. End
    // reports of any other entry belong to replaced or stopped songs and are dropped.
    std::int64_t entry_ = 0;
    bool loaded_ = false;
    bool paused_ = true;
    // A seek has been asked for and the engine has not begun it yet.
    bool seekPending_ = false;
    // While halted at a place the engine has not played from yet (just opened, or moved
    // while paused), the place itself: the engine then reports it less its output delay.
    std::optional<double> heldPosition_;
    double duration_ = 0;
    int volume_ = 0;
    QString engineLog_;
    Error lastError_;
    Pending pending_ = Pending::None;
    // The engine's own view of whether playing stands still (observed).
    bool coreIdle_ = true;
    bool statusChanged_ = false;
    std::atomic<bool> drainQueued_{false};
    mutable std::thread starting_;
    std::uint64_t openCount_ = 0;
    // What the last StateChanged told.
    PlaybackState reportedState_ = PlaybackState::Stopped;
    QString reportedPath_;
    std::uint64_t reportedOpenCount_ = 0;
};

} // namespace zel
