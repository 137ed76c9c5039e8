#include "core/handoff.h"

#include "core/instancelock.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace zel {

namespace {

constexpr int LengthBytes = 4;
constexpr char Taken = '1';

bool SameUser(const QLocalSocket& socket)
{
    const std::optional<uid_t> peer = PeerUid(static_cast<int>(socket.socketDescriptor()));
    return peer && *peer == ::geteuid();
}

} // namespace

QString HandOffPath()
{
    return QFileInfo(InstanceLock::LockPath()).absolutePath() + QStringLiteral("/zelmp3.socket");
}

std::optional<uid_t> PeerUid(int socketFd)
{
    if (socketFd < 0)
        return std::nullopt;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

HandOffServer::HandOffServer(QObject* parent)
    : QObject(parent)
    , server_(new QLocalServer(this))
{
    // Made in a private folder and moved into place with the owner's rights only, so there
    // is no moment in which another user could connect.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &HandOffServer::Accept);
}

HandOffServer::~HandOffServer()
{
    Close();
}

bool HandOffServer::Listen(const QString& path)
{
    Close();
    QLocalServer::removeServer(path);
    return server_->listen(path);
}

void HandOffServer::Close()
{
    if (server_->isListening())
        server_->close(); // removes the socket file
}

bool HandOffServer::IsListening() const
{
    return server_->isListening();
}

void HandOffServer::Accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!SameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A client that never finishes its request does not keep its connection.
        QTimer::singleShot(RequestTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        Read(socket);
    }
}

void HandOffServer::Read(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < LengthBytes)
        return;
    const QByteArray head = socket->peek(LengthBytes);
    const quint32 length = qFromBigEndian<quint32>(head.constData());
    const auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    if (length > static_cast<quint32>(MaxSongBytes))
        return drop();
    if (socket->bytesAvailable() < LengthBytes + static_cast<qint64>(length))
        return;
    socket->skip(LengthBytes);
    const QByteArray song = socket->read(length);
    // A relative path would be read against this process's folder, not the sender's.
    if (!song.isEmpty() && (!song.startsWith('/') || song.contains('\0')))
        return drop();
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    socket->write(&Taken, 1);
    socket->disconnectFromServer(); // sends the answer first
    // From the event loop: playing the song may show a box, whose own loop must not run
    // inside the socket's signal.
    const QString path = song.isEmpty() ? QString() : QFile::decodeName(song);
    QMetaObject::invokeMethod(
        this, [this, path] { emit Received(path); }, Qt::QueuedConnection);
}

HandOffResult HandOff(const QString& path, const QString& song, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))))
        return HandOffResult::NoPlayer;
    // Another user's socket in its place gets nothing, not even the song's name.
    if (!SameUser(socket))
        return HandOffResult::Refused;

    const QByteArray bytes = QFile::encodeName(song);
    QByteArray request(LengthBytes, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(bytes.size()), request.data());
    request += bytes;
    socket.write(request);

    bool taken = false;
    QEventLoop loop;
    const auto check = [&] {
        if (socket.bytesAvailable() > 0) {
            char answer = 0;
            taken = socket.read(&answer, 1) == 1 && answer == Taken;
            loop.quit();
        }
    };
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, check);
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, [&] {
        check();
        loop.quit();
    });
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, [&] {
        check();
        loop.quit();
    });
    QTimer::singleShot(qMax<qint64>(0, deadline.remainingTime()), &loop, &QEventLoop::quit);
    if (socket.state() == QLocalSocket::ConnectedState)
        loop.exec();
    return taken ? HandOffResult::Delivered : HandOffResult::NoAnswer;
}

} // namespace zel
