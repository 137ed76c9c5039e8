#include "sound/mediaplayer.h"

#include "base/filenames.h"
#include "sound/soundengine.h"

#include <QMetaObject>
#include <QPointer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

namespace zel {
namespace {

// The longest a player that goes waits for the threads of its songs to take them down.
constexpr int GoingWaitMs = 500;

QString Source()
{
    return QStringLiteral("MediaPlayer");
}

QString Quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// Hundredths of a decibel of attenuation as an amplitude.
double Gain(int hundredthsOfDb)
{
    return std::pow(10.0, hundredthsOfDb / 2000.0);
}

// Raises the error the user should see when the path cannot be handed to the engine.
// Anything but an ordinary file is refused before the engine sees it: a folder is no
// song, and reading a pipe would wait for good.
void CheckSong(const QString& path, const QByteArray& enginePath)
{
    if (path.isEmpty())
        throw Error(ErrorNumber::FileNotFound, Source(), QStringLiteral("No song was given"));
    struct stat info {};
    if (::stat(enginePath.constData(), &info) != 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            throw Error(ErrorNumber::FileNotFound, Source(),
                        QStringLiteral("File not found: %1").arg(Quoted(path)));
        if (code == EACCES)
            throw Error(ErrorNumber::PermissionDenied, Source(),
                        QStringLiteral("Permission denied: %1").arg(Quoted(path)));
        throw Error(ErrorNumber::PathFileAccess, Source(),
                    QStringLiteral("Cannot open %1: %2")
                        .arg(Quoted(path), QString::fromLocal8Bit(std::strerror(code))));
    }
    if (S_ISDIR(info.st_mode))
        throw Error(ErrorNumber::PathFileAccess, Source(),
                    QStringLiteral("%1 is a folder, not a song").arg(Quoted(path)));
    if (!S_ISREG(info.st_mode))
        throw Error(ErrorNumber::PathFileAccess, Source(),
                    QStringLiteral("%1 is not an ordinary file").arg(Quoted(path)));
    if (::access(enginePath.constData(), R_OK) != 0)
        throw Error(ErrorNumber::PermissionDenied, Source(),
                    QStringLiteral("Permission denied: %1").arg(Quoted(path)));
}

} // namespace

MediaPlayer::MediaPlayer(QObject* parent)
    : MediaEngine(parent)
    , sink_(qEnvironmentVariable("ZELMP3_AUDIO_SINK").trimmed())
    , lastError_(0, Source(), QString())
{
    PreloadSoundEngine();
    openDeadline_.setSingleShot(true);
    connect(&openDeadline_, &QTimer::timeout, this, &MediaPlayer::OpeningTimedOut);
}

MediaPlayer::~MediaPlayer()
{
    CloseStream();
    // Songs taken down while the process ends would run the engine's exit on half-made
    // state; a sound server that does not answer is not waited for.
    QElapsedTimer clock;
    clock.start();
    for (const std::shared_ptr<SoundStream>& stream : closing_)
        stream->WaitFinished(static_cast<int>(GoingWaitMs - clock.elapsed()));
}

void MediaPlayer::RequireEngine()
{
    if (!engineChecked_ && SoundEngineReady(static_cast<int>(AnswerWaitMs))) {
        engineChecked_ = true;
        if (const QString why = SoundEngineError(); !why.isEmpty()) {
            engineError_ = Error(PlayerErrorNumber::EngineUnavailable, Source(), why);
        } else if (!sink_.isEmpty()) {
            QString why;
            if (!MakeDescribedOutput(sink_, why))
                engineError_ = Error(PlayerErrorNumber::EngineUnavailable, Source(), why);
        }
    }
    // Before the engine has started nothing is known yet; the song's opening tells.
    if (engineError_)
        throw *engineError_;
}

void MediaPlayer::QueueDrain()
{
    // One queued call drains everything that arrived, so a burst of reports costs one pass
    // of the event loop.
    if (!drainQueued_.exchange(true))
        QMetaObject::invokeMethod(
            this, [this] { DrainEvents(); }, Qt::QueuedConnection);
}

void MediaPlayer::DrainEvents()
{
    drainQueued_ = false;
    // A receiver of a signal raised here may open another song or delete this player.
    const QPointer<MediaPlayer> alive(this);
    Raise(std::exchange(pending_, Pending::None));
    if (!alive)
        return;
    if (const std::shared_ptr<SoundStream> source = stream_) {
        for (const SoundStream::Report& report : source->TakeReports()) {
            Raise(Handle(report));
            if (!alive)
                return;
            if (stream_ != source)
                break; // a receiver has started another song
        }
    }
    // Armed here rather than in the call: the call may come before the event loop runs.
    if (opening_ != OpenedBy::None && !openDeadline_.isActive())
        openDeadline_.start(
            static_cast<int>(std::max<qint64>(OpenTimeoutMs - openingFor_.elapsed(), 0)));

    const PlaybackState state = State();
    const bool told =
        state == reportedState_ && path_ == reportedPath_ && openCount_ == reportedOpenCount_;
    if (!std::exchange(statusChanged_, false) && told)
        return;
    reportedState_ = state;
    reportedPath_ = path_;
    reportedOpenCount_ = openCount_;
    emit StateChanged();
}

void MediaPlayer::ReleaseHeldPosition()
{
    // The held place stands until the engine tells one, which it does not for a moment
    // after the song goes on playing.
    if (heldPosition_)
        lastPosition_ = *std::exchange(heldPosition_, std::nullopt);
}

void MediaPlayer::MarkStatusChanged()
{
    statusChanged_ = true;
    QueueDrain();
}

void MediaPlayer::Raise(Pending signal)
{
    if (signal == Pending::EndOfStream)
        emit EndOfStream(0);
    else if (signal == Pending::PlayerError)
        emit PlayerError();
}

MediaPlayer::Pending MediaPlayer::Handle(const SoundStream::Report& report)
{
    using Kind = SoundStream::Report::Kind;
    switch (report.kind) {
    case Kind::Opened:
        if (opening_ == OpenedBy::None)
            break;
        opening_ = OpenedBy::None;
        openDeadline_.stop();
        loaded_ = true;
        ++openCount_;
        duration_ = report.seconds > 0 ? report.seconds : 0;
        MarkStatusChanged();
        break;
    case Kind::OpenFailed:
        lastError_ = GiveUpOpening(report.number, report.reason);
        return Pending::PlayerError;
    case Kind::Started:
        if (report.serial == playSerial_ && !paused_) {
            soundStarted_ = true;
            MarkStatusChanged();
        }
        break;
    case Kind::MoveLanded:
        if (movePending_ && report.serial == moveSerial_) {
            movePending_ = false;
            if (!paused_)
                ReleaseHeldPosition();
            MarkStatusChanged();
        }
        break;
    case Kind::LengthChanged:
        // A length guessed from the first frames may be corrected while playing.
        if (loaded_ && report.seconds > 0 && report.seconds != duration_) {
            duration_ = report.seconds;
            MarkStatusChanged();
        }
        break;
    case Kind::Ended:
        CloseStream();
        MarkStatusChanged();
        return Pending::EndOfStream;
    case Kind::Failed:
        lastError_ =
            Error(PlayerErrorNumber::PlaybackFailed, Source(),
                  QStringLiteral("Playing %1 failed: %2").arg(Quoted(path_), report.reason));
        CloseStream();
        MarkStatusChanged();
        return Pending::PlayerError;
    }
    return Pending::None;
}

Error MediaPlayer::GiveUpOpening(int number, const QString& why)
{
    const QString path = path_;
    if (opening_ == OpenedBy::FileName) {
        path_.clear();
        enginePath_.clear();
        duration_ = 0;
    }
    CloseStream();
    MarkStatusChanged();
    return Error(number, Source(), QStringLiteral("Cannot play %1: %2").arg(Quoted(path), why));
}

void MediaPlayer::OpeningTimedOut()
{
    if (opening_ == OpenedBy::None || !stream_)
        return;
    const SoundStream::Stage stage = stream_->CurrentStage();
    if (stage == SoundStream::Stage::Open)
        return; // the answer is on its way
    if (stage == SoundStream::Stage::Output || stage == SoundStream::Stage::OutputStream)
        lastError_ = GiveUpOpening(PlayerErrorNumber::NoSoundOutput,
                                   QStringLiteral("no sound output: the sound server does not "
                                                  "answer"));
    else
        lastError_ = GiveUpOpening(
            PlayerErrorNumber::OpenTimedOut,
            QStringLiteral("opening took longer than %1 seconds").arg(OpenTimeoutMs / 1000));
    emit PlayerError();
}

void MediaPlayer::CloseStream()
{
    if (stream_) {
        stream_->Close();
        std::erase_if(closing_, [](const std::shared_ptr<SoundStream>& stream) {
            return stream->WaitFinished(0);
        });
        closing_.push_back(std::exchange(stream_, nullptr));
    }
    opening_ = OpenedBy::None;
    openDeadline_.stop();
    loaded_ = false;
    soundStarted_ = false;
    movePending_ = false;
    heldPosition_.reset();
}

void MediaPlayer::Open(bool play, const QElapsedTimer& call)
{
    opening_ = play ? OpenedBy::Play : OpenedBy::FileName;
    loaded_ = false;
    paused_ = !play;
    soundStarted_ = false;
    movePending_ = false;
    // A song opened paused stands at its start until Play; one opened playing tells its
    // own place from its first sound, and never the song's before it.
    if (play)
        heldPosition_.reset();
    else
        heldPosition_ = 0.0;
    lastPosition_ = 0;
    if (play)
        ++playSerial_;
    SoundStream::Setup setup;
    setup.location = enginePath_;
    setup.sink = sink_;
    setup.gain = Gain(volume_);
    setup.play = play;
    setup.playSerial = playSerial_;
    stream_ = SoundStream::Start(setup, [this] { QueueDrain(); });
    openingFor_.start();
    MarkStatusChanged();
    if (!stream_->WaitForAnswer(static_cast<int>(AnswerWaitMs - call.elapsed())))
        return; // still opening: the answer comes through the signals
    // What the stream has said so far is taken here, so that a song that opens within the
    // wait behaves as if opening were synchronous.
    const std::shared_ptr<SoundStream> source = stream_;
    for (const SoundStream::Report& report : source->TakeReports()) {
        if (report.kind == SoundStream::Report::Kind::OpenFailed)
            throw GiveUpOpening(report.number, report.reason);
        if (const Pending signal = Handle(report); signal != Pending::None) {
            pending_ = signal;
            QueueDrain();
        }
        if (stream_ != source)
            break;
    }
}

QString MediaPlayer::FileName() const
{
    return path_;
}

void MediaPlayer::SetFileName(const QString& path)
{
    QElapsedTimer call;
    call.start();
    RequireEngine();
    Stop();
    path_ = path;
    duration_ = 0;
    MarkStatusChanged(); // the path changes also when opening fails
    try {
        enginePath_ = FileNameBytes(AbsoluteFilePath(path));
        CheckSong(path, enginePath_);
        Open(false, call);
    } catch (...) {
        path_.clear();
        enginePath_.clear();
        duration_ = 0;
        throw;
    }
}

double MediaPlayer::CurrentPosition() const
{
    if (!stream_ || !loaded_)
        return 0;
    if (heldPosition_)
        return *heldPosition_;
    const double position = stream_->Position();
    // A pipeline between two states cannot tell; the last place it told stands.
    if (position >= 0)
        lastPosition_ = position;
    return lastPosition_;
}

void MediaPlayer::SetCurrentPosition(double seconds)
{
    if (!std::isfinite(seconds))
        throw Error(ErrorNumber::InvalidArgument, Source(),
                    QStringLiteral("%1 is not a playing position").arg(seconds));
    if (!stream_)
        return;
    const double target = std::max(seconds, 0.0);
    ++moveSerial_;
    movePending_ = true;
    heldPosition_ = duration_ > 0 ? std::min(target, duration_) : target;
    stream_->MoveTo(target, moveSerial_);
    MarkStatusChanged();
}

double MediaPlayer::Duration() const
{
    return duration_;
}

int MediaPlayer::Volume() const
{
    return volume_;
}

void MediaPlayer::SetVolume(int hundredthsOfDb)
{
    if (hundredthsOfDb < QuietestVolume || hundredthsOfDb > LoudestVolume)
        throw Error(ErrorNumber::InvalidArgument, Source(),
                    QStringLiteral("Volume %1 is outside %2 to %3")
                        .arg(hundredthsOfDb)
                        .arg(QuietestVolume)
                        .arg(LoudestVolume));
    if (hundredthsOfDb == volume_)
        return;
    volume_ = hundredthsOfDb;
    MarkStatusChanged(); // a volume bar follows changes made anywhere
    if (stream_)
        stream_->SetGain(Gain(volume_));
}

MediaPlayer::PlaybackState MediaPlayer::State() const
{
    if (!stream_)
        return PlaybackState::Stopped;
    return paused_ ? PlaybackState::Paused : PlaybackState::Playing;
}

bool MediaPlayer::Opening() const
{
    return opening_ != OpenedBy::None;
}

void MediaPlayer::Play()
{
    QElapsedTimer call;
    call.start();
    RequireEngine();
    if (path_.isEmpty())
        throw Error(PlayerErrorNumber::NothingOpen, Source(), QStringLiteral("No song is open"));
    if (stream_) {
        if (paused_) {
            paused_ = false;
            soundStarted_ = false;
            if (!movePending_)
                ReleaseHeldPosition();
            stream_->Play(++playSerial_);
            MarkStatusChanged();
        }
        return;
    }
    CheckSong(path_, enginePath_);
    Open(true, call);
}

void MediaPlayer::Pause()
{
    RequireEngine();
    if (path_.isEmpty())
        throw Error(PlayerErrorNumber::NothingOpen, Source(), QStringLiteral("No song is open"));
    if (stream_ && !paused_) {
        // Held here: the sound stops at once, whenever the engine gets to it.
        heldPosition_ = CurrentPosition();
        paused_ = true;
        soundStarted_ = false;
        stream_->Pause();
        MarkStatusChanged();
    }
}

void MediaPlayer::Stop()
{
    pending_ = Pending::None;
    if (!stream_)
        return;
    CloseStream();
    MarkStatusChanged();
}

Error MediaPlayer::LastError() const
{
    return lastError_;
}

bool MediaPlayer::Advancing() const
{
    return stream_ && loaded_ && !paused_ && soundStarted_ && !movePending_;
}

} // namespace zel
