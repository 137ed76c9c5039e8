/*
 * Keeps the state of a playback engine in plain fields that requests and the test's own calls
 * change, without playing anything. A song goes through Open and then Opened, at once or, when
 * opening is put off, at FinishOpening; until then position and length read as 0. EndOfStream and
 * PlayerError are emitted directly, after the fields are set, while StateChanged goes through the
 * event loop.
 */
#include "support/fakemediaengine.h"

#include "base/helpers.h"

#include <QMetaObject>

#include <cmath>

namespace zel::test {

namespace {

Error EngineError(int number, const QString& description)
{
    return Error(number, QStringLiteral("MediaPlayer"), description);
}

} // namespace

FakeMediaEngine::FakeMediaEngine() = default;

void FakeMediaEngine::Changed()
{
    if (changeQueued_)
        return;
    changeQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so a change made by a slot queues a StateChanged of its
            // own.
            changeQueued_ = false;
            emit StateChanged();
        },
        Qt::QueuedConnection);
}

void FakeMediaEngine::Open(const QString& path)
{
    // Thrown before the fields below are touched.
    if (const auto refusal = refused_.constFind(path); refusal != refused_.constEnd())
        throw *refusal;
    position_ = 0;
    // The length is taken over at opening, so a later SetLength leaves the open song as it is.
    duration_ = length_;
    opening_ = openLater_;
    if (!opening_)
        Opened();
}

void FakeMediaEngine::Opened()
{
    opening_ = false;
    ++openCount_;
}

void FakeMediaEngine::SetFileName(const QString& path)
{
    calls << QStringLiteral("open ") + FileNameOf(path);
    // The path is set again only after Open returns. When Open throws, nothing is open and the
    // state is Stopped, and the change is already queued.
    path_.clear();
    state_ = PlaybackState::Stopped;
    Changed();
    Open(path);
    path_ = path;
    state_ = PlaybackState::Paused; // halted at its start
}

void FakeMediaEngine::FinishOpening()
{
    if (!opening_)
        return;
    Opened();
    Changed();
}

void FakeMediaEngine::FailOpening(const Error& error)
{
    if (!opening_)
        return;
    opening_ = false;
    path_.clear();
    state_ = PlaybackState::Stopped;
    lastError_ = error;
    emit PlayerError();
    Changed();
}

double FakeMediaEngine::CurrentPosition() const
{
    return State() == PlaybackState::Stopped || opening_ ? 0 : position_;
}

void FakeMediaEngine::Advance(double seconds)
{
    // Reaching the length does not end the song: 5 s on from 28 of 30 gives 30, still playing,
    // until EndSong.
    if (State() == PlaybackState::Playing)
        position_ = std::min(position_ + seconds, duration_);
}

void FakeMediaEngine::SetCurrentPosition(double seconds)
{
    calls << QStringLiteral("seek %1").arg(seconds);
    if (!std::isfinite(seconds))
        throw EngineError(ErrorNumber::InvalidArgument, QStringLiteral("Invalid argument"));
    if (State() == PlaybackState::Stopped)
        return;
    // In a song of 30 s, a seek to 31 ends it and one to 30 does not. With an unknown length, 0,
    // no seek does.
    if (duration_ > 0 && seconds > duration_) {
        EndSong();
        return;
    }
    position_ = std::max(seconds, 0.0);
    Changed();
}

double FakeMediaEngine::Duration() const
{
    return path_.isEmpty() || opening_ ? 0 : duration_;
}

void FakeMediaEngine::SetVolume(int hundredthsOfDb)
{
    calls << QStringLiteral("volume %1").arg(hundredthsOfDb);
    if (hundredthsOfDb < QuietestVolume || hundredthsOfDb > LoudestVolume)
        throw EngineError(ErrorNumber::InvalidArgument, QStringLiteral("Invalid argument"));
    volume_ = hundredthsOfDb;
    Changed();
}

MediaEngine::PlaybackState FakeMediaEngine::State() const
{
    return path_.isEmpty() ? PlaybackState::Stopped : state_;
}

void FakeMediaEngine::Play()
{
    calls << QStringLiteral("play");
    if (path_.isEmpty())
        throw EngineError(PlayerErrorNumber::NothingOpen, QStringLiteral("No song is open"));
    // A refusal thrown here leaves the state Stopped.
    if (state_ == PlaybackState::Stopped)
        Open(path_); // after Stop or the end: opened anew
    state_ = PlaybackState::Playing;
    Changed();
}

void FakeMediaEngine::Pause()
{
    calls << QStringLiteral("pause");
    if (path_.isEmpty())
        throw EngineError(PlayerErrorNumber::NothingOpen, QStringLiteral("No song is open"));
    if (state_ == PlaybackState::Playing)
        state_ = PlaybackState::Paused;
    Changed();
}

void FakeMediaEngine::Stop()
{
    calls << QStringLiteral("stop");
    if (path_.isEmpty())
        return;
    // The path stays, so that Play can open the song again.
    opening_ = false;
    state_ = PlaybackState::Stopped;
    position_ = 0;
    Changed();
}

void FakeMediaEngine::EndSong()
{
    if (State() == PlaybackState::Stopped)
        return;
    // State and position are set before the signal, so a slot that opens the next song from it
    // does not have its new state overwritten.
    state_ = PlaybackState::Stopped;
    position_ = 0;
    emit EndOfStream(0);
    Changed();
}

void FakeMediaEngine::FailPlaying()
{
    if (State() == PlaybackState::Stopped)
        return;
    state_ = PlaybackState::Stopped;
    lastError_ = EngineError(PlayerErrorNumber::PlaybackFailed, QStringLiteral("Playing failed"));
    emit PlayerError();
    Changed();
}

} // namespace zel::test
