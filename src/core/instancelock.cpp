/*
 * Takes an exclusive, non-blocking flock on a file in the runtime folder, or the temporary one;
 * the descriptor kept in fd_ holds the lock until destruction.
 */
#include "core/instancelock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zel {

InstanceLock::~InstanceLock()
{
    // Closing releases the lock; the file itself stays.
    if (fd_ >= 0)
        ::close(fd_);
}

QString InstanceLock::LockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/zelmp3.lock");
}

bool InstanceLock::Acquire()
{
    if (fd_ >= 0)
        return true;
    const QByteArray path = QFile::encodeName(LockPath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true; // no lock to be had: better two players than none
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before close, which may change errno. Only EWOULDBLOCK yields false; other failures
        // return true with fd_ unset.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return !held;
    }
    fd_ = fd;
    return true;
}

} // namespace zel
