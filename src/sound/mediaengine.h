#pragma once

#include "base/error.h"

#include <QObject>
#include <QString>

#include <cstdint>

namespace zel {

// Error numbers of the playback engine. They sit above the run-time's own numbers; the
// file checks use the run-time ones (FileNotFound, PathFileAccess, PermissionDenied,
// InvalidArgument) so the error box reads as it does for any other file access.
namespace PlayerErrorNumber {
// The sound engine could not be started; the description says why.
inline constexpr int EngineUnavailable = 40001;
// Play or Pause with no song open.
inline constexpr int NothingOpen = 40002;
// The engine refused the file: no audio in it, unknown format, damaged beyond use.
inline constexpr int NotPlayable = 40003;
// Opening took longer than the engine allows.
inline constexpr int OpenTimedOut = 40004;
// Playing stopped on an error after the song had opened (kept for PlayerError).
inline constexpr int PlaybackFailed = 40005;
// The engine refused a command on an open song (seek, pause, volume).
inline constexpr int CommandFailed = 40006;
// No sound output: no sound server or card, or a sound server that does not answer.
inline constexpr int NoSoundOutput = 40007;
} // namespace PlayerErrorNumber

// What the program asks of the thing that plays its songs: one song at a time, opened,
// played, paused, stopped, moved in and made louder or quieter, and the news of it as
// signals. MediaPlayer plays through GStreamer; tests put a fake in its place. Everything
// above the sound layer holds this face, never the engine behind it.
//
// It is created, called and raises its signals on the user-interface thread only. The
// commands throw zel::Error; the getters never throw.
class MediaEngine : public QObject {
    Q_OBJECT
public:
    // The range of Volume: hundredths of a decibel of attenuation, 0 the loudest.
    static constexpr int QuietestVolume = -10000;
    static constexpr int LoudestVolume = 0;

    enum class PlaybackState { Stopped, Paused, Playing };

    using QObject::QObject;
    ~MediaEngine() override = default;

    MediaEngine(const MediaEngine&) = delete;
    MediaEngine& operator=(const MediaEngine&) = delete;

    // The path last given to SetFileName, exactly as given, while it is open or opening;
    // it stays through Stop and the end of the song. "" when nothing is open, also after
    // a failed SetFileName.
    virtual QString FileName() const = 0;

    // Opens the song, halted at its start, so the next Play plays it. Whatever played
    // before stops first. Returns once the song is open, or with the song still opening
    // (Opening()), or throws: FileNotFound (no such file or folder, or an empty path),
    // PathFileAccess (a folder, or not an ordinary file), PermissionDenied (unreadable),
    // NotPlayable (no sound the engine can play; the description carries the reason),
    // NoSoundOutput, EngineUnavailable. After a failure nothing is open.
    virtual void SetFileName(const QString& path) = 0;

    // The playing position in seconds; the halted one while paused. 0 when nothing is
    // open, while opening, after Stop and after the end. Cheap enough for a display
    // timer's every tick.
    virtual double CurrentPosition() const = 0;

    // Moves playing to the position in seconds from the start, also while paused (Play
    // then goes on from there). A negative one means the start; one past the end ends
    // the song. Ignored when nothing is open, after Stop and after the end. Throws
    // InvalidArgument for a value that is not a finite number.
    virtual void SetCurrentPosition(double seconds) = 0;

    // The length of the open song in seconds, known once it is open and kept through
    // Stop and the end. 0 when nothing is open, while opening, or when the length is
    // unknown.
    virtual double Duration() const = 0;

    // The last value put (0 at start), also when no song is open.
    virtual int Volume() const = 0;

    // Attenuates the sound by hundredthsOfDb / 100 decibels (−600 is 6 dB quieter), heard
    // at once. The setting holds for every later song. Throws InvalidArgument outside
    // QuietestVolume … LoudestVolume (the volume then stays as it was).
    virtual void SetVolume(int hundredthsOfDb) = 0;

    // Playing or halted in the song open or opening; Stopped when nothing is open, after
    // Stop and after the end.
    virtual PlaybackState State() const = 0;
    // A song named by SetFileName, or opened again by Play, is still opening.
    virtual bool Opening() const = 0;
    // How many times a song has been opened: each SetFileName and each Play that opens
    // the song again after Stop or its end, counted once the song is open. A new number
    // means playing began anew.
    virtual std::uint64_t OpenCount() const = 0;

    // Plays the open song: from where it was paused or moved to, otherwise from its start
    // (also after Stop and after the end, opening the file again as SetFileName does).
    // Throws NothingOpen with no song open, EngineUnavailable, and on opening again the
    // errors of SetFileName except that FileName stays.
    virtual void Play() = 0;

    // Halts playing in place. Does nothing when stopped or at the end. Throws NothingOpen
    // with no song open, EngineUnavailable.
    virtual void Pause() = 0;

    // Halts playing and rewinds; FileName and Duration stay. Never throws; does nothing
    // when nothing plays. A song still opening is given up, and reports nothing.
    virtual void Stop() = 0;

    // The details of the last PlayerError, for the error box: PlaybackFailed when playing
    // failed; any other number when a song that was still opening as its call returned
    // failed to open, with the error that call would have thrown. Number 0 and an empty
    // description before the first one.
    virtual Error LastError() const = 0;

    // Whether the position moves on with the clock: a song plays, neither paused nor
    // opening nor waiting for a move to land or for its sound to start. Only then does
    // the position change without a StateChanged.
    virtual bool Advancing() const = 0;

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
};

} // namespace zel
