#pragma once

// A playback engine that plays nothing, for the tests of what drives an engine (the player,
// MPRIS): no sound server, no decoding, no timing of its own. It opens what it is given
// unless told to refuse it, holds the position and length the test gives it, ends a song
// or fails it when the test says so, and tells its changes as MediaPlayer does: end and
// error when they happen, StateChanged from the event loop, once for a burst.

#include "base/error.h"
#include "sound/mediaengine.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace zel::test {

class FakeMediaEngine : public MediaEngine {
    Q_OBJECT
public:
    FakeMediaEngine();

    // The songs opened from now on have this length (30 s to begin with); 0 is a length
    // the engine does not know.
    void SetLength(double seconds) { length_ = seconds; }
    // Opening the path, by SetFileName or by Play after Stop, throws the error.
    void Refuse(const QString& path, const Error& error) { refused_.insert(path, error); }
    // Songs opened from now on stay opening until FinishOpening or FailOpening.
    void OpenLater(bool later) { openLater_ = later; }
    void FinishOpening();
    // The song still opening fails, as a late failure does: PlayerError with the error.
    void FailOpening(const Error& error);
    // The playing position moves on by the seconds, as playing would.
    void Advance(double seconds);
    // The open song has played to its end.
    void EndSong();
    // Playing fails on an error after the song had opened.
    void FailPlaying();

    // What the engine was asked, in order: "open <file name>", "play", "pause", "stop",
    // "seek <seconds>", "volume <value>".
    QStringList calls;

    QString FileName() const override { return path_; }
    void SetFileName(const QString& path) override;
    double CurrentPosition() const override;
    void SetCurrentPosition(double seconds) override;
    double Duration() const override;
    int Volume() const override { return volume_; }
    void SetVolume(int hundredthsOfDb) override;
    PlaybackState State() const override;
    bool Opening() const override { return opening_; }
    std::uint64_t OpenCount() const override { return openCount_; }
    void Play() override;
    void Pause() override;
    void Stop() override;
    Error LastError() const override { return lastError_; }
    bool Advancing() const override { return false; }

private:
    // Opens the path as SetFileName does, or throws its refusal.
    void Open(const QString& path);
    void Opened();
    // StateChanged, once the event loop runs.
    void Changed();

    QString path_;
    PlaybackState state_ = PlaybackState::Stopped;
    bool opening_ = false;
    bool openLater_ = false;
    double position_ = 0;
    double duration_ = 0;
    double length_ = 30;
    int volume_ = 0;
    std::uint64_t openCount_ = 0;
    Error lastError_{0, QString(), QString()};
    QMap<QString, Error> refused_;
    bool changeQueued_ = false;
};

} // namespace zel::test
