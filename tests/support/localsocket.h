#pragma once

// Plain clients of the player's local socket, below Qt, as another program or another
// user would connect; usable in a forked child.

#include <QByteArray>
#include <QString>

#include <sys/un.h>

namespace zel::test {

sockaddr_un LocalAddress(const QString& path);

// Connects to the socket: the descriptor, or -1 with errno set.
int ConnectLocal(const QString& path);

// A hand-off request for the song: its length in four bytes (big-endian), then the path.
QByteArray HandOffRequest(const QByteArray& song);

// Writes all of the bytes; false when it could not.
bool SendAll(int fd, const QByteArray& bytes);

// What the other end sends until it closes the connection, waiting at most `timeoutMs`;
// "timeout" when it kept the connection open. Runs no event loop.
QByteArray ReadUntilClosed(int fd, int timeoutMs);

} // namespace zel::test
