/*
 * Puts the player on D-Bus as an MPRIS player and translates both ways between the bus and the
 * program. Two adaptors, children of Mpris, receive the bus calls and pass them on. Property reads
 * are answered at once from the playback component, the volume bar or the cached metadata, while
 * commands are queued through Later and act when the event loop reaches them. In the other
 * direction, signals of the component and the window lead to PlayerChanged and VolumeChanged,
 * which compare with the values last announced and let Announce send the differences.
 */
#include "core/mpris.h"

#include "core/mediaplayer.h"
#include "core/songstart.h"
#include "core/version.h"
#include "core/windows/mp3frm.h"
#include "metadata/mp3info.h"
#include "platform/error.h"
#include "platform/helpers.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QFileInfo>
#include <QMetaObject>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace zel {

namespace {

// Playback positions are seconds in the program and microseconds on the bus: 2.5 becomes 2500000.
constexpr double MicrosecondsPerSecond = 1e6;

using State = MediaPlayer::PlaybackState;

// A tag text as a desktop shows it: the zero bytes other taggers pad with end it (a bus
// string cannot hold one), and the spaces around it go.
QString TagText(const QString& text)
{
    const qsizetype zero = text.indexOf(QChar(0));
    // Cutting comes before trimming, so that spaces in front of the padding go too: "Song", two
    // spaces and zero bytes give "Song". A text of padding alone comes out empty, which ReadSong
    // takes as no tag.
    return (zero < 0 ? text : text.left(zero)).trimmed();
}

// org.mpris.MediaPlayer2: the player as an application.
class RootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    // QtDBus finds an adaptor as a direct child of the registered object, so the parent has to be
    // the Mpris itself, which also deletes it.
    explicit RootAdaptor(Mpris* mpris)
        : QDBusAbstractAdaptor(mpris)
        , mpris_(mpris)
    {}

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("ZEL Mp3"); }
    QString DesktopEntry() const { return DesktopId(); }
    QStringList SupportedUriSchemes() const { return {QStringLiteral("file")}; }
    QStringList SupportedMimeTypes() const
    {
        return {QStringLiteral("audio/mpeg"), QStringLiteral("audio/x-wav"),
                QStringLiteral("audio/x-ms-wma")};
    }

public slots:
    void Raise() { mpris_->Raise(); }
    void Quit() { mpris_->Quit(); }

private:
    Mpris* mpris_;
};

// org.mpris.MediaPlayer2.Player: playing, the song and the volume.
class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ Can)
    Q_PROPERTY(bool CanGoPrevious READ Can)
    Q_PROPERTY(bool CanPlay READ Can)
    Q_PROPERTY(bool CanPause READ Can)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ Can)
public:
    explicit PlayerAdaptor(Mpris* mpris)
        : QDBusAbstractAdaptor(mpris)
        , mpris_(mpris)
    {
        // Only the adaptors are exported, so a signal of Mpris reaches the bus by being repeated
        // as the adaptor's own.
        connect(mpris, &Mpris::Seeked, this, &PlayerAdaptor::Seeked);
    }

    QString PlaybackStatus() const { return mpris_->PlaybackStatus(); }
    // One speed only.
    double Rate() const { return 1.0; }
    // Any rate other than 0 is dropped: after a write of 1.5, Rate still reads 1.0, the same as
    // the minimum and the maximum.
    void SetRate(double rate)
    {
        if (rate == 0.0) // asks for a pause, as the interface says
            mpris_->Pause();
    }
    // This is the map ReadSong built when the song was opened, so a client that asks often does
    // not make the tag be read again.
    QVariantMap Metadata() const { return mpris_->Metadata(); }
    double Volume() const { return mpris_->Volume(); }
    void SetVolume(double volume) { mpris_->SetVolume(volume); }
    qlonglong Position() const { return mpris_->Position(); }
    // The buttons always take a click; with nothing to act on they do nothing.
    bool Can() const { return true; }
    bool CanSeek() const { return mpris_->CanSeek(); }

public slots:
    void Next() { mpris_->Next(); }
    void Previous() { mpris_->Previous(); }
    void Pause() { mpris_->Pause(); }
    void PlayPause() { mpris_->PlayPause(); }
    void Stop() { mpris_->Stop(); }
    void Play() { mpris_->Play(); }
    void Seek(qlonglong Offset) { mpris_->Seek(Offset); }
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
    {
        mpris_->SetPosition(TrackId, Position);
    }
    // QtDBus fills in the trailing message parameter itself; on the bus the method takes only the
    // URI.
    void OpenUri(const QString& Uri, const QDBusMessage& message)
    {
        if (!mpris_->OpenUri(Uri)) {
            // Without this QtDBus would also send its usual empty reply when the slot returns, and
            // the caller would get two answers to one call.
            message.setDelayedReply(true);
            mpris_->Bus().send(message.createErrorReply(
                QDBusError::InvalidArgs, QStringLiteral("Only local files can be opened")));
        }
    }

signals:
    void Seeked(qlonglong Position);

private:
    Mpris* mpris_;
};

} // namespace

Mpris::Mpris(MediaPlayer& sound, Mp3Frm& player, QDBusConnection bus)
    : QObject(nullptr)
    , sound_(sound)
    , player_(player)
    , bus_(std::move(bus))
{
    // The starting values are taken before the signals are connected, so that the first change is
    // compared with the real state and not with the members' defaults.
    status_ = PlaybackStatus();
    volume_ = Volume();
    canSeek_ = CanSeek();
    ReadSong();
    connect(&sound_, &MediaPlayer::StateChanged, this, &Mpris::PlayerChanged);
    connect(&player_, &Mp3Frm::VolumeBarMoved, this, &Mpris::VolumeChanged);
    // A drag of the seek bar's thumb is a jump too.
    connect(&player_, &Mp3Frm::Seeked, this, [this](int seconds) {
        // Both factors are widened before they are multiplied: 3000 seconds make 3000000000
        // microseconds, more than a 32-bit int holds.
        emit Seeked(static_cast<qlonglong>(seconds) *
                    static_cast<qlonglong>(MicrosecondsPerSecond));
    });

    // The adaptors have to exist before registerObject exports them. No pointer is kept, as they
    // belong to this object.
    new RootAdaptor(this);
    new PlayerAdaptor(this);
    if (!bus_.isConnected())
        return;
    const QString path = QString::fromLatin1(ObjectPath);
    // The object goes on the bus before the name, so that a client that sees the name appear
    // already finds something to talk to.
    if (!bus_.registerObject(path, this, QDBusConnection::ExportAdaptors))
        return;
    // When another process owns the name, the object is taken back as well and registered_ stays
    // false, which keeps Announce silent and gives Unregister nothing to do.
    if (!bus_.registerService(QString::fromLatin1(ServiceName))) {
        bus_.unregisterObject(path);
        return;
    }
    registered_ = true;
}

Mpris::~Mpris()
{
    Unregister();
}

// Undoes the registration in reverse order, the name first. The flag is cleared at the start, so a
// second call, such as the destructor's after an explicit one, does nothing, and Announce sends
// nothing from then on.
void Mpris::Unregister()
{
    if (!registered_)
        return;
    registered_ = false;
    bus_.unregisterService(QString::fromLatin1(ServiceName));
    bus_.unregisterObject(QString::fromLatin1(ObjectPath));
}

QString Mpris::PlaybackStatus() const
{
    switch (sound_.State()) {
    case State::Playing:
        return QStringLiteral("Playing");
    case State::Paused:
        return QStringLiteral("Paused");
    case State::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

// The distance from the quiet end as a share of the whole bar: halfway gives 0.5. It also holds if
// the loudest place is the smaller number, since both differences are then negative. The range is
// a double, so the division keeps its fraction.
double Mpris::Volume() const
{
    constexpr double range = Mp3Frm::LoudestBarVolume - Mp3Frm::QuietestBarVolume;
    return (player_.VolumeBar() - Mp3Frm::QuietestBarVolume) / range;
}

// The inverse of Volume, rounded to a whole bar place, so the value read back can differ a little
// from the one set: on a bar from 0 to 100, 0.333 would land on 33 and read back as 0.33.
void Mpris::SetVolume(double volume)
{
    // std::clamp lets a NaN through, because every comparison with it is false, and lround has no
    // defined result for it.
    if (std::isnan(volume))
        return;
    constexpr double range = Mp3Frm::LoudestBarVolume - Mp3Frm::QuietestBarVolume;
    const double place = std::clamp(volume, 0.0, 1.0);
    player_.MoveVolumeBar(static_cast<int>(std::lround(Mp3Frm::QuietestBarVolume + place * range)));
}

qlonglong Mpris::Position() const
{
    return std::llround(sound_.CurrentPosition() * MicrosecondsPerSecond);
}

// A song of unknown length counts as not seekable here, though Seek and SetPosition refuse only
// when stopped.
bool Mpris::CanSeek() const
{
    return sound_.State() != State::Stopped && sound_.Duration() > 0;
}

// Queued calls run in the order they were posted, in this object's thread, and are dropped if it
// is destroyed first. The state checks belong inside the commands for this reason: a Pause sent
// right after a Play must see what the Play did.
void Mpris::Later(std::function<void()> command)
{
    QMetaObject::invokeMethod(this, std::move(command), Qt::QueuedConnection);
}

void Mpris::Play()
{
    Later([this] {
        // While a song is playing neither branch applies, so a repeated Play does not start it
        // again.
        if (sound_.State() == State::Stopped) {
            player_.PlayCommand();
        } else if (sound_.State() == State::Paused) {
            // The pause label's toggle, twice where its state had gone out of step.
            player_.PauseToggle();
            if (sound_.State() == State::Paused)
                player_.PauseToggle();
        }
    });
}

void Mpris::Pause()
{
    Later([this] {
        // PauseToggle works both ways, so without this check a Pause during a pause would resume
        // the song.
        if (sound_.State() != State::Playing)
            return;
        player_.PauseToggle();
        if (sound_.State() == State::Playing)
            player_.PauseToggle();
    });
}

void Mpris::PlayPause()
{
    Later([this] {
        // With no song under way the pause label would do nothing, and a media key is
        // expected to start playing.
        if (sound_.State() == State::Stopped)
            player_.PlayCommand();
        else
            player_.PauseToggle();
    });
}

void Mpris::Stop()
{
    Later([this] { player_.StopCommand(); });
}

void Mpris::Next()
{
    Later([this] { player_.NextCommand(); });
}

void Mpris::Previous()
{
    Later([this] { player_.PreviousCommand(); });
}

// The flag is set only after the component has taken the position, so a move that throws is not
// announced as a jump.
void Mpris::MoveTo(double seconds)
{
    bool moved = false;
    Try([&] {
        sound_.SetCurrentPosition(seconds);
        moved = true;
    });
    if (moved)
        emit Seeked(std::llround(seconds * MicrosecondsPerSecond));
}

void Mpris::Seek(qlonglong offset)
{
    Later([this, offset] {
        if (sound_.State() == State::Stopped)
            return;
        // The offset is relative and may be negative: at 10 seconds, -15000000 gives -5, which is
        // raised to 0.
        const double target = std::max(0.0, sound_.CurrentPosition() + static_cast<double>(offset) /
                                                                           MicrosecondsPerSecond);
        // Beyond the end is the next song, as the interface asks.
        if (sound_.Duration() > 0 && target > sound_.Duration()) {
            // At 200 of 210 seconds, an offset of 15000000 gives 215 and so the next song. With an
            // unknown length there is no end to pass, and the move is simply tried.
            player_.NextCommand();
            return;
        }
        MoveTo(target);
    });
}

void Mpris::SetPosition(const QDBusObjectPath& track, qlonglong position)
{
    Later([this, track, position] {
        // A position meant for a song that has since changed is stale.
        if (sound_.State() == State::Stopped ||
            metadata_.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>() != track)
            return;
        const double seconds = static_cast<double>(position) / MicrosecondsPerSecond;
        // Unlike in Seek, a place outside the song is ignored and not moved to the nearest end.
        // Without a known length only negative positions are refused.
        if (position < 0 || (sound_.Duration() > 0 && seconds > sound_.Duration()))
            return;
        MoveTo(seconds);
    });
}

bool Mpris::OpenUri(const QString& uri)
{
    const QUrl url(uri);
    // The check runs at once, because the adaptor needs the answer for its error reply; only the
    // start of the song is queued. A bare path without "file:" is refused. Whether the file exists
    // is not looked at here, so true does not mean that it will play.
    if (!url.isLocalFile())
        return false;
    const QString path = url.toLocalFile();
    Later([this, path] { player_.StartSong(SongStart::HandedOver(path)); });
    return true;
}

void Mpris::Raise()
{
    Later([this] { player_.BringToFront(); });
}

void Mpris::Quit()
{
    // The "X" label's exit: the settings and the play-list are saved on the way out.
    Later([this] { player_.ExitCommand(); });
}

// Rebuilds the cached metadata for the song now open. The path and number are stored even when
// there is no song, since PlayerChanged compares against them to notice the next one.
void Mpris::ReadSong()
{
    songPath_ = sound_.FileName();
    songNumber_ = sound_.OpenCount();
    metadata_.clear();
    if (songPath_.isEmpty())
        return;
    Mp3Info tag;
    tag.SetFileName(songPath_);
    QString title = TagText(tag.Title());
    if (title.isEmpty())
        title = WithoutExtension(FileNameOf(songPath_));
    // The opening number makes the id differ each time a song is opened, so a SetPosition sent for
    // an earlier opening no longer matches.
    metadata_.insert(QStringLiteral("mpris:trackid"),
                     QVariant::fromValue(
                         QDBusObjectPath(QStringLiteral("/org/zelmp3/Track/%1").arg(songNumber_))));
    metadata_.insert(QStringLiteral("xesam:title"), title);
    // MPRIS defines the artist as a list of strings, so a single name is wrapped in one too.
    if (const QString artist = TagText(tag.Artist()); !artist.isEmpty())
        metadata_.insert(QStringLiteral("xesam:artist"), QStringList{artist});
    if (const QString album = TagText(tag.Album()); !album.isEmpty())
        metadata_.insert(QStringLiteral("xesam:album"), album);
    if (sound_.Duration() > 0)
        metadata_.insert(
            QStringLiteral("mpris:length"),
            static_cast<qlonglong>(std::llround(sound_.Duration() * MicrosecondsPerSecond)));
    metadata_.insert(
        QStringLiteral("xesam:url"),
        QUrl::fromLocalFile(QFileInfo(songPath_).absoluteFilePath()).toString(QUrl::FullyEncoded));
}

// Gathers everything that changed into one map, so that clients get a single signal with matching
// values. The path alone would miss the same file being opened again, hence the second test on the
// number.
void Mpris::PlayerChanged()
{
    QVariantMap changed;
    if (sound_.FileName() != songPath_ || sound_.OpenCount() != songNumber_) {
        ReadSong();
        changed.insert(QStringLiteral("Metadata"), metadata_);
    }
    if (const QString status = PlaybackStatus(); status != status_) {
        status_ = status;
        changed.insert(QStringLiteral("PlaybackStatus"), status_);
    }
    if (const bool canSeek = CanSeek(); canSeek != canSeek_) {
        canSeek_ = canSeek;
        changed.insert(QStringLiteral("CanSeek"), canSeek_);
    }
    Announce(PlayerInterface, changed);
}

void Mpris::VolumeChanged()
{
    const double volume = Volume();
    // Exact comparison of doubles works here: both come from the same formula, so an unmoved bar
    // gives the identical value.
    if (volume == volume_)
        return;
    volume_ = volume;
    Announce(PlayerInterface, {{QStringLiteral("Volume"), volume_}});
}

// QtDBus does not send PropertiesChanged for an adaptor's properties by itself, so the signal is
// put together by hand.
void Mpris::Announce(const char* interface, const QVariantMap& changed)
{
    if (!registered_ || changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(ObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // The last argument would list properties that changed without their new values. It is empty,
    // but the signal's signature requires it.
    signal << QString::fromLatin1(interface) << changed << QStringList();
    bus_.send(signal);
}

} // namespace zel

#include "mpris.moc"
