/*
 * Talks to a Unix stream socket through plain system calls, so no event loop is needed. A client
 * gets a descriptor from ConnectLocal, passes what HandOffRequest builds to SendAll and collects
 * the reply with ReadUntilClosed. Neither of the last two closes the descriptor; that stays with
 * the caller.
 */
#include "support/localsocket.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zel::test {

sockaddr_un LocalAddress(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    // At most one byte less than sun_path holds is copied, so the zeroed structure supplies the
    // ending NUL.
    std::memcpy(address.sun_path, bytes.constData(),
                std::min(static_cast<size_t>(bytes.size()), sizeof address.sun_path - 1));
    return address;
}

int ConnectLocal(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_un address = LocalAddress(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close() may change errno, so the reason connect() failed is kept across it for the
        // caller.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

QByteArray HandOffRequest(const QByteArray& song)
{
    QByteArray bytes(4, '\0');
    // A path of 300 bytes is preceded by 00 00 01 2C, whatever the machine's byte order.
    qToBigEndian<quint32>(static_cast<quint32>(song.size()), bytes.data());
    return bytes + song;
}

bool SendAll(int fd, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // A player that turned the connection away has closed it: that is a failed send,
        // not a SIGPIPE that ends the (child) process.
        const ssize_t written = ::send(fd, bytes.constData() + sent,
                                       static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        sent += written;
    }
    return true;
}

QByteArray ReadUntilClosed(int fd, int timeoutMs)
{
    QByteArray answer;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        pollfd wait{fd, POLLIN, 0};
        // Each round waits only for what is left of the total, so a reply in many pieces cannot
        // stretch the timeout.
        const int ready = ::poll(&wait, 1, static_cast<int>(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[256];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return answer;
        answer.append(buffer, got);
    }
    // Bytes that came before the time ran out are dropped: the word stands alone.
    return QByteArray("timeout");
}

} // namespace zel::test
