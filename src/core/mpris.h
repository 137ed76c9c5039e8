#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>

class QDBusMessage;

namespace zel {

class MediaPlayer;
class Mp3Frm;

// The player as an MPRIS media player on the session bus, so that media keys, the
// desktop's sound menu and playerctl control it. It takes the playback component and the
// player window: the methods run the commands of the player's own buttons and bars; the
// properties follow the component and the volume bar, and a change is announced only
// when a value really changed. Without a session bus, or with the name taken, the player
// runs as it would without it.
class Mpris : public QObject {
    Q_OBJECT
public:
    static constexpr char ServiceName[] = "org.mpris.MediaPlayer2.zelmp3";
    static constexpr char ObjectPath[] = "/org/mpris/MediaPlayer2";
    static constexpr char RootInterface[] = "org.mpris.MediaPlayer2";
    static constexpr char PlayerInterface[] = "org.mpris.MediaPlayer2.Player";

    // Registers the player's root and Player interfaces on the bus.
    Mpris(MediaPlayer& sound, Mp3Frm& player, QDBusConnection bus = QDBusConnection::sessionBus());
    ~Mpris() override;

    bool IsRegistered() const { return registered_; }
    QDBusConnection Bus() const { return bus_; }
    // Leaves the bus: the exit has begun, nothing should reach the player any more.
    void Unregister();

    // "Playing", "Paused" or "Stopped", from the playback component.
    QString PlaybackStatus() const;
    // mpris:trackid, xesam:title and xesam:artist (from the song's ID3v1 tag, else its
    // file name), xesam:album when the tag has one, mpris:length, xesam:url; empty when
    // no song is open. A song opened anew (also the same file again) is a new track.
    QVariantMap Metadata() const { return metadata_; }
    // The volume bar's place: 1.0 at its top (loudest), 0.0 at its bottom.
    double Volume() const;
    // Moves the volume bar to the place, as a drag of its thumb would; outside 0 to 1 the
    // nearest end, and a value that is no number is ignored.
    void SetVolume(double volume);
    // The playing position in microseconds.
    qlonglong Position() const;
    bool CanSeek() const;

    // The commands. Each is answered at once and runs from the event loop, as a button
    // click would: a song that cannot play shows the error box without holding up the
    // caller.
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& track, qlonglong position);
    // Plays a local file as if it came on the command line. False for anything that is
    // no file: URI.
    bool OpenUri(const QString& uri);
    void Raise();
    void Quit();

signals:
    // Playing jumped to a new position, in microseconds.
    void Seeked(qlonglong position);

private:
    void Later(std::function<void()> command);
    void PlayerChanged();
    void VolumeChanged();
    void Announce(const char* interface, const QVariantMap& changed);
    void ReadSong();
    // Moves playing to the position in seconds and announces it.
    void MoveTo(double seconds);

    MediaPlayer& sound_;
    Mp3Frm& player_;
    QDBusConnection bus_;
    bool registered_ = false;
    // The values last announced.
    QString status_;
    double volume_ = 0;
    bool canSeek_ = false;
    QVariantMap metadata_;
    QString songPath_;
    std::uint64_t songNumber_ = 0;
};

} // namespace zel
