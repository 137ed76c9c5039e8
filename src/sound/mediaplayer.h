#pragma once

#include "base/error.h"
#include "sound/mediaengine.h"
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

// The program's playback engine: plays one song at a time through the user's default
// sound output. It owns the sound engine (GStreamer); nothing else talks to the engine.
// It is created, called and raises its signals on the user-interface thread only; the
// calls and the signals are those of MediaEngine.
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
class MediaPlayer : public MediaEngine {
    Q_OBJECT
public:
    // The longest a call waits for the engine's answer.
    static constexpr int AnswerWaitMs = 40;
    // Longest time a song may take to open, in FileName put and in Play after Stop or the
    // end.
    static constexpr int OpenTimeoutMs = 2000;

    // Starts the engine when nothing has yet. Never throws: when the engine cannot be
    // started, FileName put, Play and Pause raise EngineUnavailable with the reason, and
    // everything else behaves as with no song open.
    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    QString FileName() const override;
    // Also PathFileAccess for devices, pipes and sockets, which are never opened.
    void SetFileName(const QString& path) override;
    // One query of the engine's clock, no wait.
    double CurrentPosition() const override;
    void SetCurrentPosition(double seconds) override;
    // The value is held here, so reading it costs nothing.
    double Duration() const override;
    int Volume() const override;
    // On the sound output's own volume where it has one, so a change is heard at once.
    void SetVolume(int hundredthsOfDb) override;
    PlaybackState State() const override;
    bool Opening() const override;
    std::uint64_t OpenCount() const override { return openCount_; }
    void Play() override;
    void Pause() override;
    void Stop() override;
    Error LastError() const override;
    bool Advancing() const override;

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
    // Lets the position follow the engine again from the place held.
    void ReleaseHeldPosition();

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
