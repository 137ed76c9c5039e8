/*
 * Puts the player on D-Bus as an MPRIS media player, so that desktops and media keys can show and
 * drive it. Two tables, one of methods and one of properties, serve the dispatch of calls, the
 * introspection text and the Properties interface alike. Playback commands are answered first and
 * run afterwards from the event loop; only OpenUri's look at the file happens on another thread.
 * The other way round, signals from the sound engine and the player are compared with cached
 * values, and what differs goes out to the bus.
 */
#include "player/mpris.h"

#include "base/error.h"
#include "base/filenames.h"
#include "base/helpers.h"
#include "base/version.h"
#include "metadata/id3v2tag.h"
#include "metadata/mp3info.h"
#include "player/player.h"
#include "player/songstart.h"
#include "player/songuri.h"
#include "sound/mediaengine.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QMetaObject>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>

namespace zel {

namespace {

// The bus counts song time in whole microseconds, the sound engine in seconds: 2.5 s goes out as
// 2500000.
constexpr double MicrosecondsPerSecond = 1e6;

using State = MediaEngine::PlaybackState;

const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString InvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

// A tag text as a desktop shows it: the zero bytes other taggers pad with end it (a bus
// string cannot hold one), and the spaces around it go.
QString TagText(const QString& text)
{
    // The cut comes before the trim: "Song \0\0" becomes "Song " and then "Song". Trimming first
    // would stop at the zeros, which are no spaces, and leave the space standing.
    const qsizetype zero = text.indexOf(QChar(0));
    return (zero < 0 ? text : text.left(zero)).trimmed();
}

// The D-Bus type of a value that came in a variant.
QString SignatureOf(const QVariant& value)
{
    // Qt hands over containers and structures still packed in a QDBusArgument, so the argument
    // itself is asked what it holds.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return value.value<QDBusArgument>().currentSignature();
    // A type the bus cannot carry gives null here and so an empty text, which matches no
    // property's type: the Set is refused.
    const char* signature = QDBusMetaType::typeToSignature(value.metaType());
    return signature ? QString::fromLatin1(signature) : QString();
}

} // namespace

// Shared by the object and the threads OpenUri starts, so it lasts until the last of them is done.
// A thread reads the pointer and posts to the object under the lock, and the destructor clears it
// under the same lock: while a thread holds the lock and the pointer is set, the object exists.
struct Mpris::Mailbox {
    std::mutex lock;
    Mpris* to = nullptr;
};

const std::vector<Mpris::Method>& Mpris::Methods()
{
    // Each one answers its call at once, except OpenUri, which answers once the file has
    // been looked at.
    const auto answered = [](void (Mpris::*command)()) {
        // The commands given here only queue their work, so the reply says that the call arrived,
        // not that it has taken effect or succeeded.
        return [command](Mpris& mpris, const QDBusMessage& call) {
            (mpris.*command)();
            mpris.Reply(call.createReply());
        };
    };
    static const std::vector<Method> methods{
        {RootInterface, "Raise", "", "", answered(&Mpris::Raise)},
        {RootInterface, "Quit", "", "", answered(&Mpris::Quit)},
        {PlayerInterface, "Next", "", "", answered(&Mpris::Next)},
        {PlayerInterface, "Previous", "", "", answered(&Mpris::Previous)},
        {PlayerInterface, "Pause", "", "", answered(&Mpris::Pause)},
        {PlayerInterface, "PlayPause", "", "", answered(&Mpris::PlayPause)},
        {PlayerInterface, "Stop", "", "", answered(&Mpris::Stop)},
        {PlayerInterface, "Play", "", "", answered(&Mpris::Play)},
        {PlayerInterface, "Seek", "x", "Offset",
         [](Mpris& mpris, const QDBusMessage& call) {
             mpris.Seek(call.arguments().at(0).toLongLong());
             mpris.Reply(call.createReply());
         }},
        {PlayerInterface, "SetPosition", "ox", "TrackId,Position",
         [](Mpris& mpris, const QDBusMessage& call) {
             mpris.SetPosition(call.arguments().at(0).value<QDBusObjectPath>(),
                               call.arguments().at(1).toLongLong());
             mpris.Reply(call.createReply());
         }},
        {PlayerInterface, "OpenUri", "s", "Uri",
         [](Mpris& mpris, const QDBusMessage& call) { mpris.OpenUri(call); }},
    };
    return methods;
}

// An entry with an empty last member is read only: introspect describes it so and a Set on it is
// refused. The type text must equal the type of a written value exactly, so the writers convert
// their variant without a check.
const std::vector<Mpris::Property>& Mpris::Properties()
{
    const auto constant = [](QVariant value) { return [value](const Mpris&) { return value; }; };
    // The buttons always take a click; with nothing to act on they do nothing.
    const auto yes = constant(true);
    static const std::vector<Property> properties{
        {RootInterface, "CanQuit", "b", yes, {}},
        {RootInterface, "CanRaise", "b", yes, {}},
        {RootInterface, "HasTrackList", "b", constant(false), {}},
        {RootInterface, "Identity", "s", constant(QStringLiteral("ZEL Mp3")), {}},
        {RootInterface,
         "DesktopEntry",
         "s",
         [](const Mpris&) { return QVariant(DesktopId()); },
         {}},
        {RootInterface,
         "SupportedUriSchemes",
         "as",
         constant(QStringList{QStringLiteral("file")}),
         {}},
        {RootInterface,
         "SupportedMimeTypes",
         "as",
         constant(QStringList{QStringLiteral("audio/mpeg"), QStringLiteral("audio/x-wav"),
                              QStringLiteral("audio/x-ms-wma")}),
         {}},
        {PlayerInterface,
         "PlaybackStatus",
         "s",
         [](const Mpris& mpris) { return QVariant(mpris.PlaybackStatus()); },
         {}},
        // One speed only; 0 asks for a pause, as the interface says.
        {PlayerInterface, "Rate", "d", constant(1.0),
         [](Mpris& mpris, const QVariant& rate) {
             // Any other rate is dropped, yet the Set still gets its normal reply; reading Rate
             // afterwards gives 1.0 again.
             if (rate.toDouble() == 0.0)
                 mpris.Pause();
         }},
        {PlayerInterface, "MinimumRate", "d", constant(1.0), {}},
        {PlayerInterface, "MaximumRate", "d", constant(1.0), {}},
        {PlayerInterface,
         "Metadata",
         "a{sv}",
         [](const Mpris& mpris) { return QVariant(mpris.Metadata()); },
         {}},
        {PlayerInterface, "Volume", "d",
         [](const Mpris& mpris) { return QVariant(mpris.Volume()); },
         [](Mpris& mpris, const QVariant& volume) { mpris.SetVolume(volume.toDouble()); }},
        {PlayerInterface,
         "Position",
         "x",
         [](const Mpris& mpris) { return QVariant(mpris.Position()); },
         {}},
        {PlayerInterface, "CanGoNext", "b", yes, {}},
        {PlayerInterface, "CanGoPrevious", "b", yes, {}},
        {PlayerInterface, "CanPlay", "b", yes, {}},
        {PlayerInterface, "CanPause", "b", yes, {}},
        {PlayerInterface,
         "CanSeek",
         "b",
         [](const Mpris& mpris) { return QVariant(mpris.CanSeek()); },
         {}},
        {PlayerInterface, "CanControl", "b", yes, {}},
    };
    return properties;
}

namespace {

// The method or property of that name, in the interface or, for none named, in any.
template <class Entry>
const Entry* Find(const std::vector<Entry>& entries, const QString& interface, const QString& name)
{
    // D-Bus lets a method call leave its interface out. The first entry of that name then wins, so
    // a name used in both interfaces would be found in the root one, which stands first in the
    // tables.
    for (const Entry& entry : entries) {
        if ((interface.isEmpty() || interface == QLatin1String(entry.interface)) &&
            name == QLatin1String(entry.name))
            return &entry;
    }
    // The tables are static and never change once built, so the pointers handed out above stay
    // good.
    return nullptr;
}

} // namespace

const Mpris::Method* Mpris::FindMethod(const QString& interface, const QString& name)
{
    return Find(Methods(), interface, name);
}

const Mpris::Property* Mpris::FindProperty(const QString& interface, const QString& name)
{
    return Find(Properties(), interface, name);
}

Mpris::Mpris(Player& player, MediaEngine& sound, QDBusConnection bus)
    : player_(player)
    , sound_(sound)
    , bus_(std::move(bus))
    , mailbox_(std::make_shared<Mailbox>())
{
    mailbox_->to = this;
    // The cached values are filled before the signals are connected, so the first change is
    // compared with the real state and only true differences are announced.
    status_ = PlaybackStatus();
    volume_ = Volume();
    canSeek_ = CanSeek();
    ReadSong();
    connect(&sound_, &MediaEngine::StateChanged, this, &Mpris::PlayerChanged);
    connect(&player_, &Player::VolumeChanged, this, &Mpris::VolumeChanged);
    // A drag of the seek bar's thumb is a jump too.
    connect(&player_, &Player::Seeked, this, [this](int seconds) {
        // Both sides are widened before they are multiplied: 3600 s make 3600000000 microseconds,
        // more than a 32-bit int holds.
        AnnounceSeek(static_cast<qlonglong>(seconds) *
                     static_cast<qlonglong>(MicrosecondsPerSecond));
    });

    // Without a bus the object lives on and still follows the player, but objectRegistered_ is not
    // set, and so Announce and AnnounceSeek send nothing.
    if (!bus_.isConnected() || !bus_.interface())
        return;
    // The object is registered before the name is asked for: a client that sees the name appear
    // may call at once and must find something there.
    if (!bus_.registerVirtualObject(QString::fromLatin1(ObjectPath), this))
        return;
    objectRegistered_ = true;
    // In the queue, the bus hands the name over once its holder lets go of it.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus_.interface()->registerService(QString::fromLatin1(ServiceName),
                                          QDBusConnectionInterface::QueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    // A place in the queue passes this test as well as the name itself, so the flag means that
    // there is a request to undo, not that the name is ours.
    nameAsked_ = reply.isValid() && reply.value() != QDBusConnectionInterface::ServiceNotRegistered;
}

Mpris::~Mpris()
{
    {
        // Waits for a thread that is just posting its result; after this none can post any more.
        // Results already posted but not yet run are discarded by Qt together with this object.
        const std::lock_guard<std::mutex> hold(mailbox_->lock);
        mailbox_->to = nullptr;
    }
    Unregister();
}

// Each flag is cleared once its part is undone, so a second call does nothing. Clearing
// objectRegistered_ also stops the signals and makes FileChecked refuse a song whose check is
// still running.
void Mpris::Unregister()
{
    if (nameAsked_) // also leaves the queue, when the name never came
        bus_.interface()->unregisterService(QString::fromLatin1(ServiceName));
    nameAsked_ = false;
    if (objectRegistered_)
        bus_.unregisterObject(QString::fromLatin1(ObjectPath));
    objectRegistered_ = false;
}

// Qt asks for this text when it answers an Introspect call, which handleMessage leaves to it.
// Methods and properties come from the tables that also serve the calls, so a new entry shows up
// by itself; a new signal must be written in by hand, as Seeked is below.
QString Mpris::introspect(const QString&) const
{
    QString xml;
    for (const char* interface : {RootInterface, PlayerInterface}) {
        xml += QStringLiteral("  <interface name=\"%1\">\n").arg(QLatin1String(interface));
        for (const Method& method : Methods()) {
            if (qstrcmp(method.interface, interface) != 0)
                continue;
            xml += QStringLiteral("    <method name=\"%1\">\n").arg(QLatin1String(method.name));
            const QStringList names =
                QString::fromLatin1(method.arguments).split(QLatin1Char(','), Qt::SkipEmptyParts);
            // Name i goes with letter i of the signature: "TrackId,Position" and "ox" give TrackId
            // the type o and Position the type x. An argument's type must therefore be a single
            // letter, and there may be no more names than letters. A method without arguments has
            // an empty list and writes none.
            for (int i = 0; i < names.size(); ++i) {
                xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"in\"/>\n")
                           .arg(names[i], QChar::fromLatin1(method.signature[i]));
            }
            xml += QStringLiteral("    </method>\n");
        }
        if (qstrcmp(interface, PlayerInterface) == 0) {
            xml += QStringLiteral(
                "    <signal name=\"Seeked\">\n      <arg name=\"Position\" type=\"x\"/>\n"
                "    </signal>\n");
        }
        for (const Property& property : Properties()) {
            if (qstrcmp(property.interface, interface) != 0)
                continue;
            xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\"/>\n")
                       .arg(QLatin1String(property.name), QLatin1String(property.type),
                            property.write ? QStringLiteral("readwrite") : QStringLiteral("read"));
        }
        xml += QStringLiteral("  </interface>\n");
    }
    return xml;
}

// True tells Qt that the call is dealt with, so each path that returns true has to see to an
// answer, at once or, for OpenUri, later. False leaves the call to Qt.
bool Mpris::handleMessage(const QDBusMessage& message, const QDBusConnection&)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString interface = message.interface();
    // Qt answers the description and the peer's ping itself.
    if (interface == QLatin1String("org.freedesktop.DBus.Introspectable") ||
        interface == QLatin1String("org.freedesktop.DBus.Peer"))
        return false;
    if (interface == PropertiesInterface) {
        AnswerProperties(message);
        return true;
    }
    const Method* method = FindMethod(interface, message.member());
    if (!method) {
        Reply(message.createErrorReply(
            QDBusError::UnknownMethod,
            QStringLiteral("No method %1 in %2").arg(message.member(), interface)));
        return true;
    }
    // The signatures must be equal letter for letter: Seek called with a 32-bit integer arrives as
    // "i", not "x", and is refused rather than converted. Past this point the handlers can take
    // their arguments by index.
    if (message.signature() != QLatin1String(method->signature)) {
        Reply(message.createErrorReply(
            InvalidArgs,
            QStringLiteral("%1 takes (%2), not (%3)")
                .arg(message.member(), QLatin1String(method->signature), message.signature())));
        return true;
    }
    method->run(*this, message);
    return true;
}

void Mpris::AnswerProperties(const QDBusMessage& message)
{
    const QString member = message.member();
    const QVariantList arguments = message.arguments();
    const QString signature = message.signature();
    const auto refuse = [&](const QString& why) {
        Reply(message.createErrorReply(InvalidArgs, why));
    };
    // Answers the call itself when there is no such property, so a caller that gets null just
    // returns. It reads two arguments by index and must be called only after the signature has
    // been checked.
    const auto find = [&]() -> const Property* {
        const Property* property =
            FindProperty(arguments.at(0).toString(), arguments.at(1).toString());
        if (!property) {
            Reply(message.createErrorReply(
                QDBusError::UnknownProperty,
                QStringLiteral("No property %1 in %2")
                    .arg(arguments.at(1).toString(), arguments.at(0).toString())));
        }
        return property;
    };

    if (member == QLatin1String("Get")) {
        if (signature != QLatin1String("ss"))
            return refuse(QStringLiteral("Get takes (ss), not (%1)").arg(signature));
        if (const Property* property = find()) {
            // Get's answer has the D-Bus type "v". Without the QDBusVariant around it the value
            // would go out as its own type, a volume as a bare "d", which clients would not accept
            // as the answer.
            Reply(message.createReply(QVariant::fromValue(QDBusVariant(property->read(*this)))));
        }
    } else if (member == QLatin1String("GetAll")) {
        if (signature != QLatin1String("s"))
            return refuse(QStringLiteral("GetAll takes (s), not (%1)").arg(signature));
        const QString interface = arguments.at(0).toString();
        // An empty interface is refused here too, unlike in Get and Set, where it makes Find
        // search both interfaces.
        if (interface != QLatin1String(RootInterface) &&
            interface != QLatin1String(PlayerInterface))
            return refuse(QStringLiteral("No interface %1").arg(interface));
        QVariantMap all;
        for (const Property& property : Properties()) {
            if (interface == QLatin1String(property.interface))
                all.insert(QLatin1String(property.name), property.read(*this));
        }
        Reply(message.createReply(QVariant(all)));
    } else if (member == QLatin1String("Set")) {
        if (signature != QLatin1String("ssv"))
            return refuse(QStringLiteral("Set takes (ssv), not (%1)").arg(signature));
        const Property* property = find();
        if (!property)
            return;
        if (!property->write) {
            Reply(message.createErrorReply(
                QDBusError::PropertyReadOnly,
                QStringLiteral("%1 is read only").arg(QLatin1String(property->name))));
            return;
        }
        // The new value comes wrapped in a variant, and the type compared is that of its content:
        // Volume set with the integer 1 has the type "i", not "d", and is refused.
        const QVariant value = arguments.at(2).value<QDBusVariant>().variant();
        const QString type = SignatureOf(value);
        if (type != QLatin1String(property->type)) {
            return refuse(
                QStringLiteral("%1 takes a value of type %2, not %3")
                    .arg(QLatin1String(property->name), QLatin1String(property->type), type));
        }
        property->write(*this, value);
        Reply(message.createReply());
    } else {
        Reply(message.createErrorReply(
            QDBusError::UnknownMethod,
            QStringLiteral("No method %1 in %2").arg(member, PropertiesInterface)));
    }
}

void Mpris::Reply(const QDBusMessage& answer)
{
    bus_.send(answer);
}

// Clients compare these texts, and MPRIS knows only these three, so they are not for translating.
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

// Maps the player's scale from quietest to loudest onto 0.0 to 1.0, so a volume halfway between
// the two reads 0.5. The range is a double to keep the division from dropping the fraction.
double Mpris::Volume() const
{
    constexpr double range = Player::LoudestVolume - Player::QuietestVolume;
    return (player_.Volume() - Player::QuietestVolume) / range;
}

void Mpris::SetVolume(double volume)
{
    // NaN would pass through the clamp unchanged and reach lround, which has no defined result for
    // it.
    if (std::isnan(volume))
        return;
    constexpr double range = Player::LoudestVolume - Player::QuietestVolume;
    // Values beyond the scale go to its nearer end: 1.5 sets the loudest volume, -1 the quietest.
    // The player's volume is a whole number, so what Volume reads back may differ a little from
    // what was asked.
    const double place = std::clamp(volume, 0.0, 1.0);
    player_.SetVolume(static_cast<int>(std::lround(Player::QuietestVolume + place * range)));
}

qlonglong Mpris::Position() const
{
    return std::llround(sound_.CurrentPosition() * MicrosecondsPerSecond);
}

bool Mpris::CanSeek() const
{
    // This is only what clients are told. Seek and SetPosition do not ask it: with a song under
    // way whose length is unknown they still move, just without the check against the end.
    return sound_.State() != State::Stopped && sound_.Duration() > 0;
}

// Queues the command on this object's event loop, so it runs after the current call has been
// handled and answered. Each command must read the state inside its lambda, as the ones below do:
// of two calls in a row, the second then sees what the first has done. A command still queued when
// the object is destroyed is not run.
void Mpris::Later(std::function<void()> command)
{
    QMetaObject::invokeMethod(this, std::move(command), Qt::QueuedConnection);
}

void Mpris::Play()
{
    Later([this] {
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
    // A stopped player is left alone. The engine's state, read again after the first toggle,
    // decides whether a second is needed, as in Play; there is never a third.
    Later([this] {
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

// Media controls expect next and previous to keep a paused or stopped player so: the
// neighbour is only made ready there.
void Mpris::Next()
{
    Later([this] {
        if (sound_.State() == State::Playing)
            player_.NextCommand();
        else
            player_.CueNext();
    });
}

void Mpris::Previous()
{
    Later([this] {
        if (sound_.State() == State::Playing)
            player_.PreviousCommand();
        else
            player_.CuePrevious();
    });
}

void Mpris::MoveTo(double seconds)
{
    // Set only once SetCurrentPosition has returned, so a move that throws announces nothing. A
    // move that works must be announced: clients count the position on by themselves, and
    // PlayerChanged never reports it.
    bool moved = false;
    Try([&] {
        sound_.SetCurrentPosition(seconds);
        moved = true;
    });
    if (moved)
        AnnounceSeek(std::llround(seconds * MicrosecondsPerSecond));
}

void Mpris::Seek(qlonglong offset)
{
    Later([this, offset] {
        if (sound_.State() == State::Stopped)
            return;
        // The offset may be negative, and the start is the limit: 10 s into a song, -15000000
        // leads to 0. At 170 s of 180, +15000000 leads to 185 and so to the next song, while a
        // target of exactly 180 is still a move within this one.
        const double target = std::max(0.0, sound_.CurrentPosition() + static_cast<double>(offset) /
                                                                           MicrosecondsPerSecond);
        // Beyond the end is the next song, as the interface asks.
        if (sound_.Duration() > 0 && target > sound_.Duration()) {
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
        // Unlike Seek, a position outside the song is ignored, neither limited nor taken as a wish
        // for the next song: 181000000 in a song of 180 s changes nothing.
        if (position < 0 || (sound_.Duration() > 0 && seconds > sound_.Duration()))
            return;
        MoveTo(seconds);
    });
}

// The call is refused at once for a bad address or for too many checks under way; otherwise
// FileChecked answers it when the thread is done. fileChecks_ goes up here and down in
// FileChecked, never on the checking thread, and so needs no lock.
void Mpris::OpenUri(const QDBusMessage& call)
{
    const std::variant<QString, SongRefusal> named =
        SongPathOfUri(call.arguments().at(0).toString());
    if (const auto* refusal = std::get_if<SongRefusal>(&named)) {
        Reply(call.createErrorReply(refusal->errorName, refusal->message));
        return;
    }
    if (fileChecks_ >= MaxFileChecks) {
        Reply(call.createErrorReply(QDBusError::LimitsExceeded,
                                    QStringLiteral("Too many songs are being opened at once")));
        return;
    }
    // The file is looked at on a thread of its own: a folder on a network, or a disk that
    // hangs, must not hold up the window.
    ++fileChecks_;
    const QString path = std::get<QString>(named);
    // The thread works on copies and the shared mailbox, not on this object, because a check that
    // hangs may outlast it. It is detached, so nothing waits for it to end.
    std::thread([mailbox = mailbox_, call, path] {
        // Done before the lock is taken; a slow disk would otherwise keep the destructor waiting
        // for the mailbox.
        const std::optional<SongRefusal> refusal = CheckSongFile(path);
        const std::lock_guard<std::mutex> hold(mailbox->lock);
        if (Mpris* to = mailbox->to) {
            QMetaObject::invokeMethod(
                to, [to, call, path, refusal] { to->FileChecked(call, path, refusal); },
                Qt::QueuedConnection);
        }
    }).detach();
}

void Mpris::FileChecked(const QDBusMessage& call, const QString& path,
                        const std::optional<SongRefusal>& refusal)
{
    // Comes before the returns below, so that a refused song gives its place back too; otherwise
    // MaxFileChecks refusals would block OpenUri for good.
    --fileChecks_;
    if (refusal) {
        Reply(call.createErrorReply(refusal->errorName, refusal->message));
        return;
    }
    if (!objectRegistered_) {
        Reply(call.createErrorReply(QDBusError::Failed, QStringLiteral("The player is closing")));
        return;
    }
    Reply(call.createReply());
    // As if it came on the command line. A song that looked right and still cannot play
    // is reported in the player's error box, which the caller does not wait for.
    player_.StartSong(SongStart::HandedOver(path));
}

void Mpris::Raise()
{
    Later([this] { emit RaiseRequested(); });
}

void Mpris::Quit()
{
    // The "X" label's exit: the settings and the play-list are saved on the way out.
    Later([this] { emit QuitRequested(); });
}

// Rebuilds the metadata and notes the path and the open count by which PlayerChanged knows a new
// song. The path alone would not do: the same path with a new count is a new song to clients, with
// a new track id. With no song open the metadata stays empty.
void Mpris::ReadSong()
{
    songPath_ = sound_.FileName();
    songNumber_ = sound_.OpenCount();
    metadata_.clear();
    if (songPath_.isEmpty())
        return;
    Mp3Info tag;
    tag.SetFileName(songPath_);
    // Today's songs name themselves in ID3v2, in full and in any script; an ID3v1 tag,
    // where there is one too, holds at most 30 Windows-1252 characters of the same.
    const std::optional<Id3v2Fields> v2 = ReadId3v2Fields(songPath_);
    // The ID3v2 text is used unless it is missing or blank; then the ID3v1 text steps in, cut and
    // trimmed by TagText. A blank ID3v2 title beside an ID3v1 "Song" gives "Song".
    const auto text = [&v2](QString Id3v2Fields::*field, const QString& v1) {
        const QString full = v2 ? (*v2).*field : QString();
        return full.trimmed().isEmpty() ? TagText(v1) : full.trimmed();
    };
    QString title = text(&Id3v2Fields::Title, tag.Title());
    // A title is put in for every song, taken from the file's name when neither tag has one;
    // artist and album are left out when empty.
    if (title.isEmpty())
        title = DisplayName(WithoutExtension(FileNameOf(songPath_)));
    // The id must be a D-Bus object path, and the count makes it differ between songs: 7 gives
    // /org/zelmp3/Track/7. SetPosition compares the id a client sends with this one.
    metadata_.insert(QStringLiteral("mpris:trackid"),
                     QVariant::fromValue(
                         QDBusObjectPath(QStringLiteral("/org/zelmp3/Track/%1").arg(songNumber_))));
    metadata_.insert(QStringLiteral("xesam:title"), title);
    if (const QString artist = text(&Id3v2Fields::Artist, tag.Artist()); !artist.isEmpty())
        metadata_.insert(QStringLiteral("xesam:artist"), QStringList{artist});
    if (const QString album = text(&Id3v2Fields::Album, tag.Album()); !album.isEmpty())
        metadata_.insert(QStringLiteral("xesam:album"), album);
    // The result is not needed here, as PlayerChanged sends the whole metadata after reading a new
    // song.
    FollowLength();
    metadata_.insert(QStringLiteral("xesam:url"), FileUri(AbsoluteFilePath(songPath_)));
}

// Brings the length in the metadata into line with the engine's and tells whether it changed. An
// unknown length and a missing entry are both an invalid QVariant and compare equal, so nothing is
// reported while the length stays unknown. When it turns from 0 to 215.5 s, 215500000 is put in
// and the answer is true; the next call answers false.
bool Mpris::FollowLength()
{
    const QString key = QStringLiteral("mpris:length");
    const double seconds = sound_.Duration();
    const QVariant length =
        seconds > 0
            ? QVariant(static_cast<qlonglong>(std::llround(seconds * MicrosecondsPerSecond)))
            : QVariant();
    if (metadata_.value(key) == length)
        return false;
    if (length.isValid())
        metadata_.insert(key, length);
    else
        metadata_.remove(key);
    return true;
}

// Gathers all that differs from the cached values into one signal, and renews each cached value as
// it goes in. A state change that alters nothing on the bus leaves the map empty, and Announce
// drops it.
void Mpris::PlayerChanged()
{
    QVariantMap changed;
    if (sound_.FileName() != songPath_ || sound_.OpenCount() != songNumber_) {
        ReadSong();
        changed.insert(QStringLiteral("Metadata"), metadata_);
    } else if (!songPath_.isEmpty() && FollowLength()) {
        // A length the stream only knows once it has read into the song (a Layer II or
        // a constant-rate file without a frame count) comes after the song's start.
        changed.insert(QStringLiteral("Metadata"), metadata_);
    }
    if (const QString status = PlaybackStatus(); status != status_) {
        status_ = status;
        changed.insert(QStringLiteral("PlaybackStatus"), status_);
    }
    // Can change without a change of status: when the length becomes known during play, CanSeek
    // turns true and goes out together with the new Metadata.
    if (const bool canSeek = CanSeek(); canSeek != canSeek_) {
        canSeek_ = canSeek;
        changed.insert(QStringLiteral("CanSeek"), canSeek_);
    }
    Announce(PlayerInterface, changed);
}

void Mpris::VolumeChanged()
{
    const double volume = Volume();
    // Comparing doubles exactly is enough here, since the same player volume gives the same
    // quotient each time.
    if (volume == volume_)
        return;
    volume_ = volume;
    Announce(PlayerInterface, {{QStringLiteral("Volume"), volume_}});
}

void Mpris::Announce(const char* interface, const QVariantMap& changed)
{
    if (!objectRegistered_ || changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(ObjectPath), PropertiesInterface, QStringLiteral("PropertiesChanged"));
    // The order is fixed by the Properties interface: the interface's name, the changed values,
    // then the names of properties that changed without their value being sent. The last list is
    // empty, as the values go along.
    signal << QString::fromLatin1(interface) << changed << QStringList();
    bus_.send(signal);
}

void Mpris::AnnounceSeek(qlonglong position)
{
    if (!objectRegistered_)
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(QString::fromLatin1(ObjectPath),
                                   QString::fromLatin1(PlayerInterface), QStringLiteral("Seeked"));
    // The position must stay a qlonglong to go out as "x", the type introspect states for Seeked.
    signal << position;
    bus_.send(signal);
}

} // namespace zel
