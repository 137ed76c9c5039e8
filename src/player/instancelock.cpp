/*
 * Holds one flock for as long as the object keeps the file open. Acquire answers false only when
 * flock finds the lock taken; after any other failure the start goes on without it.
 */
#include "player/instancelock.h"

#include "base/filenames.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace zel {

QString InstanceLock::LockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/zelmp3.lock");
}

bool InstanceLock::Acquire()
{
    if (fd_.IsOpen())
        return true;
    const QByteArray path = FileNameBytes(LockPath());
    fd_.Reset(::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd_.IsOpen())
        return true; // no lock to be had: better two players than none
    if (::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0) {
        // errno is read before Reset, as closing the file may change it.
        const bool held = errno == EWOULDBLOCK;
        fd_.Reset();
        return !held;
    }
    return true;
}

} // namespace zel
