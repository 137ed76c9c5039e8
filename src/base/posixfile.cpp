/*
 * Wraps Linux calls on files, folders and extended attributes. Failures mostly come back as errno
 * values, with 0 for success, and ReasonText turns such a value into a sentence for the user.
 * ReadRegularFile instead gives nullopt without the reason, which keeps a failure apart from an
 * empty file. The functions share no state and work on the paths or descriptors they are given.
 */
#include "base/posixfile.h"

#include <QList>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zel::posix {

int UniqueFd::Close()
{
    if (fd_ < 0)
        return 0;
    // The descriptor is forgotten whether or not the close succeeds: closing the same number again
    // could hit a file another thread has opened since.
    const int result = ::close(fd_);
    fd_ = -1;
    // After EINTR the descriptor is gone on Linux all the same; only a real error counts.
    if (result != 0 && errno != EINTR)
        return errno;
    return 0;
}

void UniqueFd::Reset(int fd)
{
    // An error from this close is dropped, so a writer that needs to know of one calls Close
    // instead.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

int RenameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL: this file system has no no-replace rename (some network and FUSE ones);
    // ENOSYS: an old kernel. A hard link refuses an existing name just as atomically.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // Without hard links on the file system link fails with EPERM, which becomes ENOTSUP so that
    // ReasonText speaks of the rename and not of denied access.
    if (::link(from.constData(), to.constData()) != 0)
        return errno == EPERM ? ENOTSUP : errno;
    // For a moment the file has both names. If the old one cannot be removed, the new one goes
    // again, and the error is saved first because that second unlink may change errno.
    if (::unlink(from.constData()) != 0) {
        const int error = errno;
        ::unlink(to.constData());
        return error;
    }
    return 0;
}

int MakeFolders(const QByteArray& path)
{
    if (path.isEmpty())
        return ENOENT;
    // The search starts at 1 to skip a leading slash: "/a/b" makes "/a", then "/a/b", and the pass
    // that finds no further slash is the last.
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? path : path.left(slash);
        if (!part.isEmpty() && ::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (slash < 0)
            break;
    }
    // EEXIST also comes from a plain file of that name, so the end of the path is checked to be a
    // folder; stat follows links, so a link to a folder passes.
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int WriteAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return ENOSPC;
        data += written;
        size -= written;
    }
    return 0;
}

std::optional<QByteArray> ReadRegularFile(const QString& path)
{
    const QByteArray native = Native(path);
    if (native.isEmpty() || native.contains('\0'))
        return std::nullopt;
    // O_NONBLOCK: opening a pipe must not wait for a writer; it has no effect on a file.
    UniqueFd fd;
    do {
        fd.Reset(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    } while (!fd.IsOpen() && errno == EINTR);
    struct stat st {};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    QByteArray bytes;
    // The size is only a hint for the buffer; reading goes on until read gives 0, so a file that
    // grows meanwhile or reports size 0 is still read to its end.
    bytes.reserve(static_cast<qsizetype>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

namespace {

// The names of a file's extended attributes, each ended by a zero byte.
int AttributeNames(int fd, QByteArray& list)
{
    for (;;) {
        const ssize_t length = ::flistxattr(fd, nullptr, 0);
        if (length < 0)
            return errno == ENOTSUP ? (list.clear(), 0) : errno;
        list.resize(length);
        // The list may grow between the two calls; ERANGE then starts over with a fresh length.
        const ssize_t got = ::flistxattr(fd, list.data(), size_t(list.size()));
        if (got >= 0) {
            list.truncate(got);
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
}

} // namespace

int CopyExtendedAttributes(int from, int to)
{
    QByteArray oldNames;
    QByteArray newNames;
    if (const int error = AttributeNames(from, oldNames); error != 0)
        return error;
    if (const int error = AttributeNames(to, newNames); error != 0)
        return error;
    // Each name ends in a zero byte, so the split leaves an empty last piece, which both loops
    // skip.
    const QList<QByteArray> kept = oldNames.split('\0');
    for (const QByteArray& name : newNames.split('\0')) {
        if (!name.isEmpty() && !kept.contains(name) && ::fremovexattr(to, name.constData()) != 0)
            return errno;
    }
    for (const QByteArray& name : kept) {
        if (name.isEmpty())
            continue;
        QByteArray value;
        ssize_t length = ::fgetxattr(from, name.constData(), nullptr, 0);
        if (length >= 0) {
            value.resize(length);
            length = ::fgetxattr(from, name.constData(), value.data(), size_t(value.size()));
        }
        // A failed read skips fsetxattr, so errno still belongs to the call that failed.
        if (length < 0 ||
            ::fsetxattr(to, name.constData(), value.constData(), size_t(length), 0) != 0)
            return errno;
    }
    return 0;
}

QString ReasonText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Access is denied.");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("There is not enough space on the disk.");
    case EFBIG:
        return QStringLiteral("The file is too large for the destination.");
    case EROFS:
        return QStringLiteral("The disk is write-protected.");
    case ENOENT:
        return QStringLiteral("The system cannot find the file or folder specified.");
    case ENOTDIR:
        return QStringLiteral("A part of the path is not a folder.");
    case EISDIR:
        return QStringLiteral("A folder of that name is in the way.");
    case EXDEV:
        return QStringLiteral("The file cannot be moved to a different disk.");
    case ENAMETOOLONG:
        return QStringLiteral("The file name is too long.");
    case EIO:
        return QStringLiteral("The disk could not be read or written.");
    case ETXTBSY:
    case EBUSY:
        return QStringLiteral("The file is in use.");
    case ENOTSUP:
        return QStringLiteral("This file system cannot rename the file without the risk of "
                              "replacing another one.");
    default:
        // The text from strerror has no closing full stop, so one is added to match the sentences
        // above.
        return QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.');
    }
}

} // namespace zel::posix
