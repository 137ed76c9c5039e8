#include "metadata/musicfile.h"

#include "base/filenames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {

namespace {

// Shared by all MusicFile objects; null means that nothing is recorded.
FileAccessLog* currentLog = nullptr;

} // namespace

MusicFile::~MusicFile()
{
    Close();
}

void MusicFile::Close()
{
    // Open and the destructor both call this, so a file already closed must not be counted twice.
    if (!fd_.IsOpen())
        return;
    fd_.Reset();
    if (currentLog)
        ++currentLog->closes;
}

MusicFile::OpenResult MusicFile::Open(const QString& path, Access access)
{
    Close();
    error_ = 0;
    const QByteArray native = FileNameBytes(path);
    struct stat st {};
    if (native.isEmpty() || native.contains('\0')) {
        error_ = ENOENT;
        return OpenResult::NotPresent;
    }
    if (::stat(native.constData(), &st) != 0) {
        error_ = errno;
        return OpenResult::NotPresent;
    }
    if (!S_ISREG(st.st_mode)) {
        error_ = EINVAL;
        return OpenResult::NotPresent;
    }
    // O_NONBLOCK: a pipe swapped in after the look-up must not hang the player; it has
    // no effect on a regular file.
    int flags = (access == Access::Read ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (access == Access::ReadWrite) {
        // A writer follows a link only where the link is the writer's own or its file's
        // owner's, as the kernel's protected links do in shared sticky folders: another
        // user's link in a shared music folder must not lead a write into a private file.
        // A name that is no link is opened as no link, so one swapped in meanwhile fails.
        struct stat link {};
        if (::lstat(native.constData(), &link) != 0) {
            error_ = errno;
            return OpenResult::NotPresent;
        }
        if (!S_ISLNK(link.st_mode))
            flags |= O_NOFOLLOW;
        else if (link.st_uid != ::geteuid() && link.st_uid != st.st_uid) {
            error_ = EACCES;
            return OpenResult::Failed;
        }
    }
    int fd;
    do {
        fd = ::open(native.constData(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error_ = errno == ELOOP ? ESTALE : errno;
        return OpenResult::Failed;
    }
    fd_.Reset(fd);
    if (currentLog)
        ++currentLog->opens;
    // A writer places bytes by the length, so it takes it, and the type, from the file
    // it has open rather than from the look-up a moment before.
    if (access == Access::ReadWrite) {
        const struct stat looked = st;
        if (::fstat(fd_.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != looked.st_dev ||
            st.st_ino != looked.st_ino) {
            error_ = S_ISREG(st.st_mode) ? ESTALE : EINVAL;
            Close();
            return OpenResult::Failed;
        }
    }
    size_ = st.st_size;
    return OpenResult::Opened;
}

qint64 MusicFile::ReadAt(qint64 offset, char* data, qint64 length)
{
    if (!fd_.IsOpen() || offset < 0 || length < 0)
        return -1;
    // Noted once per call and before reading, so failed reads appear too.
    if (currentLog)
        currentLog->reads.push_back({offset, length});
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd_.Get(), data + done, static_cast<size_t>(length - done),
                                    static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Bytes from earlier rounds may already be in `data`, but their count is not reported.
            return -1;
        }
        // The file ended before the request was met, so the shorter count is returned.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

bool MusicFile::WriteAt(qint64 offset, const char* data, qint64 length)
{
    // A write leaves size_ alone, even past the end of the file; only Open and Truncate set it.
    if (!fd_.IsOpen() || offset < 0 || length < 0)
        return false;
    if (currentLog)
        currentLog->writes.push_back({offset, length});
    qint64 done = 0;
    while (done < length) {
        const ssize_t put = ::pwrite(fd_.Get(), data + done, static_cast<size_t>(length - done),
                                     static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Without this, a write that makes no progress would loop forever.
        if (put == 0)
            return false;
        done += put;
    }
    return true;
}

bool MusicFile::Truncate(qint64 length)
{
    if (!fd_.IsOpen() || length < 0)
        return false;
    int result;
    do {
        result = ::ftruncate(fd_.Get(), static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return false;
    size_ = length;
    return true;
}

bool MusicFile::Sync()
{
    return fd_.IsOpen() && ::fdatasync(fd_.Get()) == 0;
}

Error FileAccessError(int code)
{
    const QString source = QStringLiteral("ZEL Mp3");
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return Error(ErrorNumber::FileNotFound, source, QStringLiteral("File not found"));
    case EACCES:
    case EPERM:
    case EROFS:
        return Error(ErrorNumber::PermissionDenied, source, QStringLiteral("Permission denied"));
    case EIO:
        return Error(ErrorNumber::DeviceIo, source, QStringLiteral("Device I/O error"));
    case ESTALE:
        return Error(ErrorNumber::PathFileAccess, source,
                     QStringLiteral("The song was swapped for another file while it was being "
                                    "written; nothing was written"));
    default:
        return Error(ErrorNumber::PathFileAccess, source, QStringLiteral("Path/File access error"));
    }
}

qint64 FileAccessLog::BytesRead() const
{
    // Adds up the lengths asked for, so a read cut short by the end of the file counts in full.
    qint64 total = 0;
    for (const Range& range : reads)
        total += range.length;
    return total;
}

ScopedFileAccessLog::ScopedFileAccessLog(FileAccessLog& log)
    : previous_(currentLog)
{
    // The log is held by address and must outlive this object. The one before it was saved first,
    // so scopes can nest if they end in reverse order.
    currentLog = &log;
}

ScopedFileAccessLog::~ScopedFileAccessLog()
{
    currentLog = previous_;
}

} // namespace zel
