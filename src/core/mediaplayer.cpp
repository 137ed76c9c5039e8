#include "core/mediaplayer.h"

#include "core/mpvlibrary.h"
#include "platform/filenames.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <mpv/client.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstring>
#include <utility>

namespace zel {
namespace {

// Longest wait in Play for a seek asked for just before it to begin.
constexpr int SeekWaitMs = 1000;

// Engine properties watched through the event queue rather than asked for: the engine
// reports them when they change, so nothing polls while a song plays.
constexpr std::uint64_t CoreIdleReply = 1;
constexpr std::uint64_t DurationReply = 2;

QString Source()
{
    return QStringLiteral("MediaPlayer");
}

QString Quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// Settings that differ from the engine's defaults. Audio only: no video track is ever
// chosen, so neither a video nor a cover picture opens a window. No scripts, no
// resuming from positions another mpv saved, and nothing from the user's mpv set-up, so
// the program sounds the same on every machine and the engine keeps no idle threads.
constexpr std::pair<const char*, const char*> EngineSettings[] = {
    {"vid", "no"},
    {"vo", "null"},
    {"audio-display", "no"},
    {"idle", "yes"},
    {"resume-playback", "no"},
    {"ytdl", "no"},
    {"load-scripts", "no"},
    {"load-stats-overlay", "no"},
    {"load-osd-console", "no"},
    {"load-auto-profiles", "no"},
    {"audio-client-name", "ZEL Mp3"},
};

// The engine searches a file's first 10 MiB for a format it knows, and takes seconds of
// work to give up on a large file that holds none.
constexpr qint64 FormatSearchBytes = qint64(10) << 20;

// Whether the file is named as one of the player's own song types and its bytes, as far as
// the engine would search them, are one byte value over and over: a file of zeros (space
// kept for a download, a damaged copy) cannot be a song, and refusing it here spares the
// engine's search. Every such format starts with a header ("ID3", a frame sync, "RIFF",
// an ASF identifier), so no song is refused. False when the file cannot be read: the
// engine then says why.
bool IsOneByteRepeated(const QString& path, const QByteArray& enginePath)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("mp3") && suffix != QLatin1String("wav") &&
        suffix != QLatin1String("wma"))
        return false;
    const int fd = ::open(enginePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[64 * 1024];
    qint64 seen = 0;
    int first = -1;
    bool repeated = true;
    while (repeated && seen < FormatSearchBytes) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            repeated = got == 0 && seen > 0;
            break;
        }
        if (first < 0)
            first = static_cast<unsigned char>(buffer[0]);
        repeated = std::all_of(buffer, buffer + got,
                               [first](char c) { return static_cast<unsigned char>(c) == first; });
        seen += got;
    }
    ::close(fd);
    return repeated;
}

// Raises the error the user should see when the path cannot be handed to the engine.
// Anything but an ordinary file is refused before the engine sees it: the engine would
// play a folder as a play-list and block for good on opening a pipe.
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
    if (IsOneByteRepeated(path, enginePath))
        throw Error(PlayerErrorNumber::NotPlayable, Source(),
                    QStringLiteral("Cannot play %1: unrecognized file format (it holds one byte "
                                   "value over and over, no sound)")
                        .arg(Quoted(path)));
}

} // namespace

void MediaPlayer::MpvDeleter::operator()(mpv_handle* handle) const
{
    // Once the callback is cleared no engine thread calls back into a dying object.
    mpv_set_wakeup_callback(handle, nullptr, nullptr);
    mpv_terminate_destroy(handle);
}

MediaPlayer::MediaPlayer(QObject* parent)
    : QObject(parent)
    , lastError_(0, Source(), QString())
{
    // The engine refuses to start under any other number format, and QApplication has
    // put the user's one in place; doing it here keeps every creator of a player safe.
    std::setlocale(LC_NUMERIC, "C");
    starting_ = std::thread(&MediaPlayer::Start, this, qEnvironmentVariable("ZELMP3_MPV_OPTIONS"));
}

MediaPlayer::~MediaPlayer()
{
    Ready();
}

void MediaPlayer::Ready() const
{
    if (starting_.joinable())
        starting_.join();
}

// Runs on the thread of the engine's start; nothing else touches the player meanwhile.
void MediaPlayer::Start(const QString& extra)
{
    mpv_.reset(mpv_create());
    if (!mpv_) {
        const std::string why = SoundEngineLoadError();
        engineError_ =
            Error(PlayerErrorNumber::EngineUnavailable, Source(),
                  why.empty() ? QStringLiteral("The sound engine could not be created")
                              : QStringLiteral("The sound engine could not be loaded: ") +
                                    QString::fromLocal8Bit(why));
        return;
    }
    const auto fail = [this](const QString& why) {
        mpv_.reset();
        engineError_ = Error(PlayerErrorNumber::EngineUnavailable, Source(),
                             QStringLiteral("The sound engine could not be started: ") + why);
    };
    for (const auto& [name, value] : EngineSettings) {
        if (const int rc = mpv_set_option_string(mpv_.get(), name, value); rc < 0)
            return fail(QStringLiteral("%1=%2: %3")
                            .arg(QLatin1String(name), QLatin1String(value),
                                 QLatin1String(mpv_error_string(rc))));
    }
    for (const QString& item : extra.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString option = item.trimmed();
        if (option.isEmpty())
            continue;
        const qsizetype equals = option.indexOf(QLatin1Char('='));
        const QByteArray name = (equals < 0 ? option : option.left(equals)).trimmed().toUtf8();
        const QByteArray value =
            equals < 0 ? QByteArray("yes") : option.mid(equals + 1).trimmed().toUtf8();
        if (const int rc = mpv_set_option_string(mpv_.get(), name.constData(), value.constData());
            rc < 0)
            return fail(QStringLiteral("option \"%1\" from ZELMP3_MPV_OPTIONS: %2")
                            .arg(option, QLatin1String(mpv_error_string(rc))));
    }
    if (const int rc = mpv_initialize(mpv_.get()); rc < 0)
        return fail(QLatin1String(mpv_error_string(rc)));
    // Only errors: they give the error box the engine's own words for what went wrong.
    mpv_request_log_messages(mpv_.get(), "error");
    mpv_observe_property(mpv_.get(), CoreIdleReply, "core-idle", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv_.get(), DurationReply, "duration", MPV_FORMAT_DOUBLE);
    if (const int rc = ApplyVolume(); rc < 0)
        return fail(QLatin1String(mpv_error_string(rc)));
    mpv_set_wakeup_callback(mpv_.get(), &MediaPlayer::WakeUp, this);
}

void MediaPlayer::WakeUp(void* context)
{
    static_cast<MediaPlayer*>(context)->QueueDrain();
}

void MediaPlayer::QueueDrain()
{
    // One queued call drains everything that arrived, so a burst of engine events costs
    // one pass of the event loop.
    if (!drainQueued_.exchange(true))
        QMetaObject::invokeMethod(
            this, [this] { DrainEvents(); }, Qt::QueuedConnection);
}

void MediaPlayer::DrainEvents()
{
    Ready();
    drainQueued_ = false;
    // A receiver of a signal raised here may open another song or delete this player.
    const QPointer<MediaPlayer> alive(this);
    Raise(std::exchange(pending_, Pending::None));
    while (alive && mpv_) {
        const mpv_event* event = mpv_wait_event(mpv_.get(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        Raise(Dispatch(*event));
    }
    if (!alive)
        return;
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

MediaPlayer::Pending MediaPlayer::Dispatch(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE:
        // The first error is the one that names the cause; later ones are its echoes.
        if (engineLog_.isEmpty())
            engineLog_ =
                QString::fromUtf8(static_cast<const mpv_event_log_message*>(event.data)->text)
                    .trimmed();
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (!loaded_ || end->playlist_entry_id != entry_)
            break;
        NoteState();
        loaded_ = false;
        entry_ = 0;
        heldPosition_.reset();
        seekPending_ = false;
        MarkStatusChanged();
        // A damaged or cut-off song ends with an EOF too: it has played as far as it could.
        if (end->reason == MPV_END_FILE_REASON_EOF)
            return Pending::EndOfStream;
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            lastError_ = Error(PlayerErrorNumber::PlaybackFailed, Source(),
                               QStringLiteral("Playing %1 failed: %2")
                                   .arg(Quoted(path_), EngineReason(end->error)));
            return Pending::PlayerError;
        }
        break;
    }
    case MPV_EVENT_SEEK:
        seekPending_ = false;
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        MarkStatusChanged(); // a move has landed, or the sound has started
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        if (event.reply_userdata == CoreIdleReply) {
            const bool idle = property->format != MPV_FORMAT_FLAG ||
                              *static_cast<const int*>(property->data) != 0;
            if (idle != coreIdle_) {
                coreIdle_ = idle;
                MarkStatusChanged();
            }
        } else if (event.reply_userdata == DurationReply && loaded_ &&
                   property->format == MPV_FORMAT_DOUBLE) {
            // A length guessed from the first frames may be corrected while playing.
            const double length = *static_cast<const double*>(property->data);
            if (std::isfinite(length) && length > 0 && length != duration_) {
                duration_ = length;
                MarkStatusChanged();
            }
        }
        break;
    }
    case MPV_EVENT_SHUTDOWN:
        // Not asked for by this program; without a handle, further calls report it.
        NoteState();
        loaded_ = false;
        entry_ = 0;
        engineError_ = Error(PlayerErrorNumber::EngineUnavailable, Source(),
                             QStringLiteral("The sound engine has shut down"));
        mpv_.reset();
        break;
    default:
        break;
    }
    return Pending::None;
}

void MediaPlayer::RequireEngine() const
{
    if (!mpv_)
        throw engineError_.value_or(Error(PlayerErrorNumber::EngineUnavailable, Source(),
                                          QStringLiteral("The sound engine is not running")));
}

QString MediaPlayer::EngineReason(int mpvError) const
{
    QString reason = QString::fromUtf8(mpv_error_string(mpvError));
    if (!engineLog_.isEmpty())
        reason += QStringLiteral(" (%1)").arg(engineLog_);
    return reason;
}

void MediaPlayer::NoteState()
{
    // The drain compares what it would tell with what it told last.
    QueueDrain();
}

MediaPlayer::PlaybackState MediaPlayer::State() const
{
    if (!mpv_ || !loaded_)
        return PlaybackState::Stopped;
    return paused_ ? PlaybackState::Paused : PlaybackState::Playing;
}

void MediaPlayer::StopEngine()
{
    NoteState();
    const char* args[] = {"stop", nullptr};
    mpv_command(mpv_.get(), args);
    loaded_ = false;
    entry_ = 0;
    seekPending_ = false;
    heldPosition_.reset();
    pending_ = Pending::None;
}

void MediaPlayer::FailOpen(int number, const QString& why)
{
    // A play-list stands in the engine's queue after a redirect; stopping clears it.
    if (mpv_)
        StopEngine();
    throw Error(number, Source(), QStringLiteral("Cannot play %1: %2").arg(Quoted(path_), why));
}

void MediaPlayer::Load(bool paused)
{
    SetPaused(paused);
    engineLog_.clear();
    loaded_ = false;
    entry_ = 0;
    seekPending_ = false;
    pending_ = Pending::None;
    heldPosition_.reset();
    if (paused)
        heldPosition_ = 0.0;

    const char* args[] = {"loadfile", enginePath_.constData(), "replace", nullptr};
    mpv_node result{};
    if (const int rc = mpv_command_ret(mpv_.get(), args, &result); rc < 0)
        FailOpen(PlayerErrorNumber::NotPlayable, EngineReason(rc));
    if (result.format == MPV_FORMAT_NODE_MAP) {
        const mpv_node_list* map = result.u.list;
        for (int i = 0; i < map->num; ++i) {
            if (std::strcmp(map->keys[i], "playlist_entry_id") == 0 &&
                map->values[i].format == MPV_FORMAT_INT64)
                entry_ = map->values[i].u.int64;
        }
    }
    mpv_free_node_contents(&result);

    // The engine opens the file on its own thread; waiting here keeps opening synchronous
    // for the caller, so a file that cannot play is reported by the call that named it.
    bool started = false;
    const QDeadlineTimer deadline(OpenTimeoutMs);
    for (qint64 left = deadline.remainingTime(); left > 0; left = deadline.remainingTime()) {
        const mpv_event* event = mpv_wait_event(mpv_.get(), static_cast<double>(left) / 1000);
        switch (event->event_id) {
        case MPV_EVENT_NONE:
            continue;
        case MPV_EVENT_START_FILE: {
            const auto* start = static_cast<const mpv_event_start_file*>(event->data);
            if (entry_ == 0)
                entry_ = start->playlist_entry_id;
            started = started || start->playlist_entry_id == entry_;
            continue;
        }
        case MPV_EVENT_FILE_LOADED:
            if (!started)
                continue;
            loaded_ = true;
            ++openCount_;
            {
                double length = 0;
                if (mpv_get_property(mpv_.get(), "duration", MPV_FORMAT_DOUBLE, &length) >= 0 &&
                    std::isfinite(length) && length > 0)
                    duration_ = length;
            }
            NoteState();
            return;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event->data);
            if (end->playlist_entry_id != entry_)
                break;
            if (end->reason == MPV_END_FILE_REASON_REDIRECT)
                FailOpen(PlayerErrorNumber::NotPlayable, QStringLiteral("it is a play-list"));
            FailOpen(PlayerErrorNumber::NotPlayable,
                     EngineReason(end->reason == MPV_END_FILE_REASON_ERROR
                                      ? end->error
                                      : MPV_ERROR_NOTHING_TO_PLAY));
        }
        default:
            break;
        }
        if (const Pending signal = Dispatch(*event); signal != Pending::None) {
            pending_ = signal;
            QueueDrain();
        }
        RequireEngine();
    }
    FailOpen(PlayerErrorNumber::OpenTimedOut,
             QStringLiteral("opening took longer than %1 seconds").arg(OpenTimeoutMs / 1000));
}

void MediaPlayer::WaitForSeek()
{
    // The engine begins a seek on its next round but starts sound that is already
    // buffered at once, so Play right after a seek would first play from the old place.
    const QDeadlineTimer deadline(SeekWaitMs);
    while (seekPending_ && loaded_ && mpv_) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            break;
        const mpv_event* event = mpv_wait_event(mpv_.get(), static_cast<double>(left) / 1000);
        if (event->event_id == MPV_EVENT_NONE)
            continue;
        if (const Pending signal = Dispatch(*event); signal != Pending::None) {
            pending_ = signal;
            QueueDrain();
        }
    }
    seekPending_ = false;
}

void MediaPlayer::SetPaused(bool paused)
{
    int flag = paused ? 1 : 0;
    if (const int rc = mpv_set_property(mpv_.get(), "pause", MPV_FORMAT_FLAG, &flag); rc < 0)
        throw Error(PlayerErrorNumber::CommandFailed, Source(),
                    QStringLiteral("Cannot %1 %2: %3")
                        .arg(paused ? QStringLiteral("pause") : QStringLiteral("play"),
                             Quoted(path_), QLatin1String(mpv_error_string(rc))));
    paused_ = paused;
    NoteState();
}

int MediaPlayer::ApplyVolume()
{
    // The engine's volume scales the amplitude by (volume / 100)³; the inverse of that
    // curve turns the attenuation into a true gain of that many decibels.
    const double amplitude = std::pow(10.0, volume_ / 2000.0);
    double engineVolume = std::clamp(100.0 * std::cbrt(amplitude), 0.0, 100.0);
    return mpv_set_property(mpv_.get(), "volume", MPV_FORMAT_DOUBLE, &engineVolume);
}

QString MediaPlayer::FileName() const
{
    return path_;
}

void MediaPlayer::SetFileName(const QString& path)
{
    Ready();
    RequireEngine();
    NoteState(); // the path changes also when opening fails
    Stop();
    path_ = path;
    duration_ = 0;
    MarkStatusChanged();
    try {
        enginePath_ = FileNameBytes(AbsoluteFilePath(path));
        CheckSong(path, enginePath_);
        Load(true);
    } catch (...) {
        path_.clear();
        enginePath_.clear();
        duration_ = 0;
        throw;
    }
}

double MediaPlayer::CurrentPosition() const
{
    // A song is loaded only after a call that waited for the engine.
    if (!loaded_ || !mpv_)
        return 0;
    if (heldPosition_)
        return *heldPosition_;
    double position = 0;
    if (mpv_get_property(mpv_.get(), "time-pos", MPV_FORMAT_DOUBLE, &position) < 0 ||
        !std::isfinite(position))
        return 0;
    return position;
}

void MediaPlayer::SetCurrentPosition(double seconds)
{
    if (!std::isfinite(seconds))
        throw Error(ErrorNumber::InvalidArgument, Source(),
                    QStringLiteral("%1 is not a playing position").arg(seconds));
    if (!loaded_ || !mpv_)
        return;
    // The engine counts a negative absolute target from the end of the song.
    const QByteArray target = QByteArray::number(std::max(seconds, 0.0), 'f', 6);
    const char* args[] = {"seek", target.constData(), "absolute+exact", nullptr};
    if (const int rc = mpv_command(mpv_.get(), args); rc < 0)
        throw Error(PlayerErrorNumber::CommandFailed, Source(),
                    QStringLiteral("Cannot move to %1 s in %2: %3")
                        .arg(QString::fromLatin1(target), Quoted(path_),
                             QLatin1String(mpv_error_string(rc))));
    seekPending_ = true;
    MarkStatusChanged();
    if (paused_)
        heldPosition_ =
            duration_ > 0 ? std::min(std::max(seconds, 0.0), duration_) : std::max(seconds, 0.0);
    else
        heldPosition_.reset();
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
    Ready();
    const int previous = std::exchange(volume_, hundredthsOfDb);
    if (previous != hundredthsOfDb)
        MarkStatusChanged(); // a volume bar follows changes made anywhere
    if (!mpv_)
        return;
    if (const int rc = ApplyVolume(); rc < 0) {
        volume_ = previous;
        throw Error(PlayerErrorNumber::CommandFailed, Source(),
                    QStringLiteral("Cannot set the volume to %1: %2")
                        .arg(hundredthsOfDb)
                        .arg(QLatin1String(mpv_error_string(rc))));
    }
}

void MediaPlayer::Play()
{
    Ready();
    RequireEngine();
    if (path_.isEmpty())
        throw Error(PlayerErrorNumber::NothingOpen, Source(), QStringLiteral("No song is open"));
    if (seekPending_)
        WaitForSeek();
    RequireEngine();
    MarkStatusChanged();
    if (loaded_) {
        SetPaused(false);
        heldPosition_.reset();
        return;
    }
    CheckSong(path_, enginePath_);
    Load(false);
}

void MediaPlayer::Pause()
{
    Ready();
    RequireEngine();
    if (path_.isEmpty())
        throw Error(PlayerErrorNumber::NothingOpen, Source(), QStringLiteral("No song is open"));
    if (loaded_ && !paused_) {
        SetPaused(true);
        MarkStatusChanged();
    }
}

void MediaPlayer::Stop()
{
    Ready();
    if (mpv_ && (loaded_ || entry_ != 0)) {
        StopEngine();
        MarkStatusChanged();
    }
}

Error MediaPlayer::LastError() const
{
    return lastError_;
}

bool MediaPlayer::Advancing() const
{
    return loaded_ && mpv_ && !paused_ && !coreIdle_ && !seekPending_;
}

} // namespace zel
