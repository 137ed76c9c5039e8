#pragma once

#include "base/error.h"
#include "sound/soundstream.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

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
// No sound output: no sound server or card, or a sound server that does not answer.
inline constexpr int NoSoundOutput = 40007;
} // namespace PlayerErrorNumber

// The one playback component of the program: plays one song at a time through the
// user's default sound output. It owns the sound engine (GStreamer); nothing else talks
// to the engine. It is created, called and raises its signals on the user-interface
// thread only.
//
// No call waits on the engine or the sound server longer than AnswerWaitMs: the engine
// works on threads of its own (one per song, see SoundStream), and what it has not
// answered within that time comes later through the signals. A song that opens within
// the time (every ordinary song) behaves as if opening were synchronous; one that takes
// longer is left opening, and its failure, should it fail, comes as PlayerError with the
// error the call would have thrown. A song still opening after OpenTimeoutMs fails:
// NoSoundOutput when the sound server held it up, OpenTimedOut when the file did.
//
// ZELMP3_AUDIO_SINK, a GStreamer description of the sound output ("fakesink sync=false"
// plays silently and as fast as it can decode), is read once, in the constructor; unset
// or empty, the user's default output plays.
//
// Errors are zel::Error with source "MediaPlayer". The getters never throw.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    // The longest a call waits for the engine's answer.
    static constexpr int AnswerWaitMs = 40;
    // Longest time a song may take to open, in FileName put and in Play after Stop or the
    // end.
    static constexpr int OpenTimeoutMs = 2000;
    // The range of Volume: hundredths of a decibel of attenuation, 0 the loudest.
    static constexpr int QuietestVolume = -10000;
    static constexpr int LoudestVolume = 0;

    // Starts the engine when nothing has yet. Never throws: when the engine cannot be
    // started, FileName put, Play and Pause raise EngineUnavailable with the reason, and
    // everything else behaves as with no song open.
    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // The path last given to SetFileName, exactly as given, while it is open or opening;
    // it stays through Stop and the end of the song. "" when nothing is open, also after
    // a failed SetFileName.
    QString FileName() const;

    // Opens the song, halted at its start, so the next Play plays it. Whatever played
    // before stops first. Returns once the song is open, or once AnswerWaitMs have gone
    // with the song still opening (Opening()), or throws: FileNotFound (no such file or
    // folder, or an empty path), PathFileAccess (a folder, or not an ordinary file:
    // devices, pipes and sockets are never opened), PermissionDenied (unreadable),
    // NotPlayable (no sound the engine can play; the description carries the reason),
    // NoSoundOutput, EngineUnavailable. After a failure nothing is open.
    void SetFileName(const QString& path);

    // The playing position in seconds; the halted one while paused. 0 when nothing is
    // open, while opening, after Stop and after the end. One query of the engine's clock,
    // no wait: cheap enough for a display timer's every tick.
    double CurrentPosition() const;

    // Moves playing to the position in seconds from the start, also while paused (Play
    // then goes on from there). A negative one means the start; one past the end ends
    // the song. Ignored when nothing is open, after Stop and after the end. Throws
    // InvalidArgument for a value that is not a finite number.
    void SetCurrentPosition(double seconds);

    // The length of the open song in seconds, known once it is open and kept through
    // Stop and the end; the value is held here, so reading it costs nothing. 0 when
    // nothing is open, while opening, or when the length is unknown.
    double Duration() const;

    // The last value put (0 at start), also when no song is open.
    int Volume() const;

    enum class PlaybackState { Stopped, Paused, Playing };
    // Playing or halted in the song open or opening; Stopped when nothing is open, after
    // Stop and after the end.
    PlaybackState State() const;
    // A song named by SetFileName, or opened again by Play, is still opening.
    bool Opening() const;
    // How many times a song has been opened: each SetFileName and each Play that opens
    // the song again after Stop or its end, counted once the song is open. A new number
    // means playing began anew.
    std::uint64_t OpenCount() const { return openCount_; }

    // Attenuates the sound by hundredthsOfDb / 100 decibels (−600 is 6 dB quieter), on
    // the sound output's own volume where it has one, so a change is heard at once. The
    // setting holds for every later song. Throws InvalidArgument outside
    // QuietestVolume … LoudestVolume (the volume then stays as it was).
    void SetVolume(int hundredthsOfDb);

    // Plays the open song: from where it was paused or moved to, otherwise from its start
    // (also after Stop and after the end, opening the file again as SetFileName does).
    // Throws NothingOpen with no song open, EngineUnavailable, and on opening again the
    // errors of SetFileName except that FileName stays.
    void Play();

    // Halts playing in place. Does nothing when stopped or at the end. Throws NothingOpen
    // with no song open, EngineUnavailable.
    void Pause();

    // Halts playing and rewinds; FileName and Duration stay. Never throws; does nothing
    // when nothing plays. A song still opening is given up, and reports nothing.
    void Stop();

    // The details of the last PlayerError, for the error box: PlaybackFailed when playing
    // failed; any other number when a song that was still opening as its call returned
    // failed to open, with the error that call would have thrown. Number 0 and an empty
    // description before the first one.
    Error LastError() const;

    // Whether the position moves on with the clock: a song plays, neither paused nor
    // opening nor waiting for a move to land or for its sound to start. Only then does
    // the position change without a StateChanged.
    bool Advancing() const;

signals:
    // The open song has played to its end; result is always 0. Not raised by Stop, by
    // a new SetFileName, nor for a song that was replaced before its end was reported.
    void EndOfStream(int result);

    // Playing the song failed, or a song that was still opening as its call returned
    // failed to open; LastError holds why. The song counts as stopped afterwards.
    void PlayerError();

    // Something a display of the player shows has changed other than by the clock:
    // State(), FileName() or OpenCount() (a song opened, started, halted, stopped or
    // ended), a move landed, the sound started or halted, the length or the volume
    // changed. Raised from the event loop, never inside a call, once for a burst of
    // changes: the changes of one command (open, then play) come as one signal, so a
    // display can sleep between them and wake only when the next whole second is due.
    void StateChanged();

private:
    // A signal found inside a call; it is raised from the event loop.
    enum class Pending { None, EndOfStream, PlayerError };
    // How the song now opening was asked for: a failure clears FileName only when
    // SetFileName asked.
    enum class OpenedBy { None, FileName, Play };

    void RequireEngine();
    // Starts the song's stream and waits what is left of the call's time for its answer.
    void Open(bool play, const QElapsedTimer& call);
    // Takes one report of the stream; returns the signal it calls for.
    Pending Handle(const SoundStream::Report& report);
    // Ends an opening that failed; returns the error for the caller or PlayerError.
    Error GiveUpOpening(int number, const QString& why);
    void OpeningTimedOut();
    void CloseStream();
    void QueueDrain();
    void DrainEvents();
    void Raise(Pending signal);
    void MarkStatusChanged();

    QString sink_;
    std::optional<Error> engineError_;
    bool engineChecked_ = false;
    // The song open or opening on the engine; none after Stop, the end and failures.
    std::shared_ptr<SoundStream> stream_;
    // Streams given up, whose threads may still be taking their songs down.
    std::vector<std::shared_ptr<SoundStream>> closing_;
    QString path_;
    QByteArray enginePath_;
    OpenedBy opening_ = OpenedBy::None;
    QElapsedTimer openingFor_;
    QTimer openDeadline_;
    bool loaded_ = false;
    bool paused_ = true;
    bool soundStarted_ = false;
    std::uint64_t playSerial_ = 0;
    std::uint64_t moveSerial_ = 0;
    bool movePending_ = false;
    // While halted, and while a move has not landed, the place itself: what the engine
    // would report may lag behind.
    std::optional<double> heldPosition_;
    mutable double lastPosition_ = 0;
    double duration_ = 0;
    int volume_ = 0;
    Error lastError_;
    Pending pending_ = Pending::None;
    bool statusChanged_ = false;
    std::atomic<bool> drainQueued_{false};
    std::uint64_t openCount_ = 0;
    // What the last StateChanged told.
    PlaybackState reportedState_ = PlaybackState::Stopped;
    QString reportedPath_;
    std::uint64_t reportedOpenCount_ = 0;
};

} // namespace zel
