#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zel {

class MediaEngine;
class Player;
struct SongRefusal;

// The player as an MPRIS media player on the session bus, so that media keys, the
// desktop's sound menu and playerctl control it. It takes the player and its engine: the
// methods run the commands of the player's own buttons and bars; the properties follow
// the engine and the player's volume, and a change is announced only when a value really
// changed. Raise and Quit are the application's, which it asks for by signals.
//
// The object answers the bus itself rather than through Qt's adaptors, so that every
// call is checked against the interfaces' argument types before anything runs: what does
// not fit (a volume given as text, a Seek without its offset) gets InvalidArgs, as the
// desktop's own services answer, where Qt would convert or answer InternalError.
//
// Without a session bus the player runs as it would without it. With its name held by
// another player (one that stopped answering, which this one took over from), it waits
// in the bus's queue and takes the name once that one quits.
class Mpris : public QDBusVirtualObject {
    Q_OBJECT
public:
    static constexpr char ServiceName[] = "org.mpris.MediaPlayer2.zelmp3";
    static constexpr char ObjectPath[] = "/org/mpris/MediaPlayer2";
    static constexpr char RootInterface[] = "org.mpris.MediaPlayer2";
    static constexpr char PlayerInterface[] = "org.mpris.MediaPlayer2.Player";
    // How many OpenUri file checks may be under way at once; a call beyond is refused, so
    // that a stuck file system cannot gather threads without end.
    static constexpr int MaxFileChecks = 8;

    // Puts the player's root and Player interfaces on the bus and asks for the name.
    Mpris(Player& player, MediaEngine& sound, QDBusConnection bus = QDBusConnection::sessionBus());
    ~Mpris() override;

    // Leaves the bus: the exit has begun, nothing should reach the player any more.
    void Unregister();

    // The bus's side: the interfaces' description, and every call to the object.
    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

signals:
    // The desktop asks to see the player, or to end the program as its "X" does.
    void RaiseRequested();
    void QuitRequested();

private:
    struct Method {
        const char* interface;
        const char* name;
        const char* signature;                                // the D-Bus types of its arguments
        const char* arguments;                                // their names, for the description
        std::function<void(Mpris&, const QDBusMessage&)> run; // answers the call
    };
    struct Property {
        const char* interface;
        const char* name;
        const char* type;
        std::function<QVariant(const Mpris&)> read;
        // Takes a value of the property's type; none for a property that is read only.
        std::function<void(Mpris&, const QVariant&)> write;
    };
    static const std::vector<Method>& Methods();
    static const std::vector<Property>& Properties();
    static const Method* FindMethod(const QString& interface, const QString& name);
    static const Property* FindProperty(const QString& interface, const QString& name);
    // org.freedesktop.DBus.Properties: Get, GetAll and Set.
    void AnswerProperties(const QDBusMessage& message);
    void Reply(const QDBusMessage& answer);

    // "Playing", "Paused" or "Stopped", from the playback component.
    QString PlaybackStatus() const;
    // mpris:trackid, xesam:title and xesam:artist (from the song's ID3v1 tag, else its
    // file name), xesam:album when the tag has one, mpris:length, xesam:url; empty when
    // no song is open. A song opened anew (also the same file again) is a new track.
    QVariantMap Metadata() const { return metadata_; }
    // The volume's place on the volume bar: 1.0 at its top (loudest), 0.0 at its bottom.
    double Volume() const;
    // Moves the volume to the place, as a drag of the bar's thumb would; outside 0 to 1 the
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
    // Checks the URI at once and the file on a thread of its own, then answers: an error,
    // with nothing changed, for anything the player could not open; otherwise the song
    // plays as if it came on the command line.
    void OpenUri(const QDBusMessage& call);
    void FileChecked(const QDBusMessage& call, const QString& path,
                     const std::optional<SongRefusal>& refusal);
    void Raise();
    void Quit();

    void Later(std::function<void()> command);
    void PlayerChanged();
    void VolumeChanged();
    void Announce(const char* interface, const QVariantMap& changed);
    void AnnounceSeek(qlonglong position);
    void ReadSong();
    // Brings mpris:length in step with the player's length; whether it changed.
    bool FollowLength();
    // Moves playing to the position in seconds and announces it.
    void MoveTo(double seconds);

    // Where the file checks' threads send their answers; cleared when this object goes,
    // so that an answer coming later is dropped.
    struct Mailbox;

    Player& player_;
    MediaEngine& sound_;
    QDBusConnection bus_;
    bool objectRegistered_ = false;
    bool nameAsked_ = false; // the name is ours, or asked for in the bus's queue
    std::shared_ptr<Mailbox> mailbox_;
    int fileChecks_ = 0;
    // The values last announced.
    QString status_;
    double volume_ = 0;
    bool canSeek_ = false;
    QVariantMap metadata_;
    QString songPath_;
    std::uint64_t songNumber_ = 0;
};

} // namespace zel
