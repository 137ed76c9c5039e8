#pragma once

#include "sound/gstholders.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

typedef struct _GstPadProbeInfo GstPadProbeInfo;

namespace zel {

// One song on the sound engine: its pipeline (file, decoder, sound output) and the
// thread that drives it. Everything that may wait, on the file or on the sound server,
// runs on that thread, so whoever drives the stream never waits: commands are queued
// and the stream answers with reports. A stream plays its song once; the end, a failure
// or Close ends its thread, and playing the song again takes a new stream.
//
// The stream outlives its owner when its thread is held up (a sound server that does
// not answer): it then goes on its own once the call returns.
class SoundStream {
public:
    // How far the opening has come, so an opening that takes too long can say why.
    enum class Stage {
        Engine,       // waiting for the engine's start
        Output,       // connecting to the sound output
        File,         // reading the file to its first sound
        OutputStream, // the sound output takes the stream
        Open,         // ready to play
    };

    struct Report {
        enum class Kind {
            Opened,        // seconds: the length, 0 when unknown
            OpenFailed,    // number, reason
            Started,       // serial: the Play whose sound has started
            MoveLanded,    // serial: the last move the pipeline has carried out
            LengthChanged, // seconds
            Ended,
            Failed, // number, reason: playing failed after the opening
        };
        Report(Kind kind, double seconds = 0, std::uint64_t serial = 0)
            : kind(kind)
            , seconds(seconds)
            , serial(serial)
        {}
        Kind kind;
        double seconds;
        std::uint64_t serial;
        int number = 0;
        QString reason;
    };

    struct Setup {
        QByteArray location; // the file, in the file system's encoding
        // The sound output as a GStreamer description; empty for the user's default.
        QString sink;
        double gain = 1.0; // amplitude, 1 for full
        bool play = false; // start playing once open
        std::uint64_t playSerial = 0;
    };

private:
    struct Token {};

public:
    SoundStream(Token, const Setup& setup, std::function<void()> wake);

    // Starts the stream's thread. `wake` is called on the stream's threads whenever a
    // report arrives while none was waiting, until Close.
    static std::shared_ptr<SoundStream> Start(const Setup& setup, std::function<void()> wake);
    ~SoundStream();

    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // Commands, carried out in the order given.
    void Play(std::uint64_t serial);
    void Pause();
    void MoveTo(double seconds, std::uint64_t serial);
    void SetGain(double amplitude);
    // Ends the stream: no more reports or wake calls from here on, whatever the thread
    // is still doing.
    void Close();

    // Waits up to `ms` for the opening's answer (Opened or OpenFailed among the reports).
    bool WaitForAnswer(int ms) const;
    std::vector<Report> TakeReports();
    Stage CurrentStage() const { return stage_; }
    // The playing position in seconds once open; negative when the pipeline cannot
    // tell, also for a moment after the song starts or goes on playing. Never waits on the
    // thread.
    double Position() const;
    // Waits up to `ms` for the thread to end.
    bool WaitFinished(int ms) const;

private:
    struct Item {
        enum class Kind { Play, Pause, MoveTo, Gain, Close, Message, NoSound };
        Kind kind;
        double value = 0;
        std::uint64_t serial = 0;
        GstPtr<GstMessage> message{}; // for Message
    };

    void Run();
    bool Open();
    bool Build();
    bool ConnectOutput();
    void Handle(const Item& item);
    void HandleMessage(GstMessage* message);
    void Opened();
    void StartPlaying();
    // The output is about to play: its place is not asked for until it has settled.
    void Unsettle();
    void Seek(double seconds, std::uint64_t serial);
    void ApplyGain(double amplitude);
    void FailOpen(int number, const QString& reason);
    void Finish(const Report& report);
    void TearDown();
    QString FileReason(GstMessage* error) const;
    QString NoSoundReason() const;
    // Takes the first queued message of that type out of the queue; null when none.
    GstPtr<GstMessage> TakeQueued(int type);
    bool InsideOutput(GstElement* element) const;
    double QueryLength() const;

    void Push(Item item);
    Item Pop();
    void Post(const Report& report);

    static int OnBusMessage(GstBus* bus, GstMessage* message, void* self);
    static void OnPadAdded(GstElement* decoder, GstPad* pad, void* self);
    static void OnNoMorePads(GstElement* decoder, void* self);
    static int OnAutoplugContinue(GstElement* decoder, GstPad* pad, GstCaps* caps, void* self);
    static int OnOutputEvent(GstPad* pad, GstPadProbeInfo* info, void* self);

    const Setup setup_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<Item> items_;
    std::vector<Report> reports_;
    std::function<void()> wake_;
    bool answered_ = false;
    bool finished_ = false;
    // The pipeline while positions may be asked for, and from when on.
    mutable std::mutex queryMutex_;
    GstElement* queryable_ = nullptr;
    std::atomic<std::chrono::steady_clock::time_point> settlesAt_{};
    // The type of a stream in the file that holds no sound, and of a missing decoder.
    QString otherStream_;
    QString missingDecoder_;
    bool missingAudioDecoder_ = false;

    std::atomic<Stage> stage_{Stage::Engine};
    std::atomic<bool> soundLinked_{false};

    // The stream's thread only; the bus's handler and the decoder's compare with them
    // and use them while they are connected. They are given back in TearDown, the one
    // way down, with the pipeline at rest.
    GstPtr<GstElement> pipeline_;
    GstPtr<GstElement> input_; // what the decoder's sound goes into: audioconvert
    GstPtr<GstElement> volume_;
    GstPtr<GstElement> sink_;
    GstPtr<GstElement> streamVolume_; // the output's own volume, when it has one
    // The handlers on the pipeline's bus, the decoder and the output.
    std::vector<GstConnection> connections_;
    bool wantPlaying_ = false;
    std::uint64_t playSerial_ = 0;
    std::uint64_t moveSerial_ = 0;
    bool movePending_ = false;
    double pendingMove_ = 0;
    double length_ = 0;
    double gain_ = 1.0;
    bool done_ = false;
};

} // namespace zel
