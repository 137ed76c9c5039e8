/*
 * Decides whether a song named from outside may be opened, in two steps that each end in a refusal
 * with a D-Bus error name. SongPathOfUri works on the text alone and turns a URI into a local path
 * without touching the disk. CheckSongFile then takes such a path to the file system, and hands
 * the first bytes it reads to LooksLikeSong. System errors are sorted into refusals in one place,
 * FileRefusal.
 */
#include "player/songuri.h"

#include "base/filenames.h"
#include "base/posixfile.h"

#include <QUrl>

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {

namespace {

const QString InvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString NotSupported = QStringLiteral("org.freedesktop.DBus.Error.NotSupported");
const QString FileNotFound = QStringLiteral("org.freedesktop.DBus.Error.FileNotFound");
const QString AccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
const QString Failed = QStringLiteral("org.freedesktop.DBus.Error.Failed");

// The most bytes LooksLikeSong looks at: the ASF header's identifier.
constexpr int HeadBytes = 16;

SongRefusal Refuse(const QString& errorName, const QString& message)
{
    return SongRefusal{errorName, message};
}

SongRefusal FileRefusal(int error, const QString& path)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Refuse(FileNotFound, QStringLiteral("No such file: %1").arg(path));
    case EACCES:
    case EPERM:
        return Refuse(AccessDenied, QStringLiteral("Cannot read %1").arg(path));
    default:
        return Refuse(Failed,
                      QStringLiteral("Cannot read %1: %2").arg(path, posix::ReasonText(error)));
    }
}

bool IsMpegFrame(const QByteArray& head)
{
    // The test reads three bytes, so a shorter head cannot be a frame.
    if (head.size() < 3)
        return false;
    const auto byte = [&](int i) { return static_cast<unsigned char>(head[i]); };
    // The first eleven bits must all be set. For FF FB 90, the second byte gives version bits 3
    // and layer bits 1, the third gives bit rate index 9 and sample rate index 0, so it passes.
    return byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0 &&
           ((byte(1) >> 3) & 3) != 1 && // a version that exists
           ((byte(1) >> 1) & 3) != 0 && // a layer that exists
           (byte(2) >> 4) != 15 &&      // a bit rate that exists
           ((byte(2) >> 2) & 3) != 3;   // a sample rate that exists
}

} // namespace

bool LooksLikeSong(const QByteArray& head)
{
    static constexpr std::array<unsigned char, HeadBytes> asf{0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66,
                                                              0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA,
                                                              0x00, 0x62, 0xCE, 0x6C};
    // The size is tested before head[3] is read, as a file may hold nothing but "ID3".
    if (head.startsWith("ID3") && head.size() >= 4 && head[3] >= 2 && head[3] <= 4)
        return true;
    // Bytes 4 to 7 hold the chunk's size and are skipped. A head shorter than 12 bytes gives a
    // shorter piece here, which does not match.
    if ((head.startsWith("RIFF") || head.startsWith("RF64")) && head.mid(8, 4) == "WAVE")
        return true;
    if (head.size() >= HeadBytes &&
        head.left(HeadBytes) == QByteArray(reinterpret_cast<const char*>(asf.data()), HeadBytes))
        return true;
    return IsMpegFrame(head);
}

std::variant<QString, SongRefusal> SongPathOfUri(const QString& uri)
{
    // Tested ahead of the return for plain file names, so that it covers both forms.
    if (uri.contains(QChar(0)))
        return Refuse(InvalidArgs, QStringLiteral("A song's URI cannot hold a NUL"));
    // playerctl hands on a file's absolute name as it is when there is no such file.
    if (uri.startsWith(QLatin1Char('/')))
        return uri;
    // Only a URI gets this far: in a plain file name "%00" is three ordinary characters.
    if (uri.contains(QLatin1String("%00")))
        return Refuse(InvalidArgs, QStringLiteral("A song's URI cannot hold a NUL"));
    const QUrl url(uri);
    if (!url.isValid() || url.scheme().isEmpty())
        return Refuse(InvalidArgs, QStringLiteral("Not a URI: %1").arg(uri));
    if (url.scheme() != QLatin1String("file"))
        return Refuse(NotSupported,
                      QStringLiteral("Only local files can be opened, not %1").arg(uri));
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return Refuse(InvalidArgs, QStringLiteral("Not a file of this machine: %1").arg(uri));
    // A "#" or "?" in a file's name is written %23 or %3F; unwritten, they would leave a
    // part of the name out.
    if (url.hasQuery() || url.hasFragment())
        return Refuse(InvalidArgs, QStringLiteral("Not a file's URI: %1").arg(uri));
    // The name's bytes as the URI spells them, also where they are not UTF-8.
    const QString path =
        FileNameText(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    if (!path.startsWith(QLatin1Char('/')))
        return Refuse(InvalidArgs, QStringLiteral("Not an absolute file name: %1").arg(uri));
    return path;
}

std::optional<SongRefusal> CheckSongFile(const QString& path)
{
    const QByteArray native = posix::Native(path);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0)
        return FileRefusal(errno, path);
    // Tested before the open, since opening a device can itself have an effect.
    if (!S_ISREG(status.st_mode))
        return Refuse(InvalidArgs, QStringLiteral("Not an ordinary file: %1").arg(path));
    // Without waiting, should a pipe have taken the file's place since the look-up.
    posix::UniqueFd file(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.IsOpen())
        return FileRefusal(errno, path);
    // Asked again of the open descriptor: the path may name something else by now, and the bytes
    // below are read from this descriptor.
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return Refuse(InvalidArgs, QStringLiteral("Not an ordinary file: %1").arg(path));
    QByteArray head(HeadBytes, '\0');
    ssize_t got = 0;
    // A read broken off by a signal before it got anything is repeated.
    do {
        got = ::read(file.Get(), head.data(), HeadBytes);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return FileRefusal(errno, path);
    // Cuts off the zero bytes that a file shorter than the buffer leaves at the end. An empty file
    // gives an empty head and is refused as no song.
    head.truncate(static_cast<int>(got));
    if (!LooksLikeSong(head))
        return Refuse(NotSupported, QStringLiteral("Not an MP3, WAV or WMA song: %1").arg(path));
    return std::nullopt;
}

} // namespace zel
