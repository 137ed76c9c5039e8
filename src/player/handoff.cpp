#include "player/handoff.h"

#include "base/filenames.h"
#include "player/instancelock.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zel {

namespace {

constexpr int LengthBytes = 4;
constexpr char Taken = '1';

// Whether the process at the socket's other end runs as this one's user.
bool SameUser(int socketFd)
{
    const std::optional<uid_t> peer = PeerUid(socketFd);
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
    , retry_(new QTimer(this))
{
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, [this] {
        if (notifier_)
            notifier_->setEnabled(true);
        Accept();
    });
}

HandOffServer::~HandOffServer()
{
    Close();
}

bool HandOffServer::Listen(const QString& path)
{
    Close();
    const QByteArray native = FileNameBytes(path);
    if (native.isEmpty() || native.contains('\0') ||
        static_cast<size_t>(native.size()) >= sizeof(sockaddr_un::sun_path))
        return false;

    // Bound in a private folder beside the path and moved into place with the owner's
    // rights only, so there is no moment in which another user could connect; the move
    // also replaces a socket that a crashed run left in one step.
    const qsizetype slash = native.lastIndexOf('/');
    QByteArray folder = (slash < 0 ? QByteArray(".") : native.left(slash)) + "/.zelmp3-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        return false;
    const QByteArray bound = folder + "/socket";
    sockaddr_un boundAddress{};
    boundAddress.sun_family = AF_UNIX;
    struct stat st {};
    listener_.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    bool listening =
        listener_.IsOpen() && static_cast<size_t>(bound.size()) < sizeof boundAddress.sun_path;
    if (listening) {
        std::memcpy(boundAddress.sun_path, bound.constData(), static_cast<size_t>(bound.size()));
        listening = ::bind(listener_.Get(), reinterpret_cast<const sockaddr*>(&boundAddress),
                           sizeof boundAddress) == 0 &&
                    ::chmod(bound.constData(), 0600) == 0 &&
                    ::listen(listener_.Get(), SOMAXCONN) == 0 &&
                    ::rename(bound.constData(), native.constData()) == 0 &&
                    ::lstat(native.constData(), &st) == 0;
    }
    ::unlink(bound.constData()); // still there when a step failed
    ::rmdir(folder.constData());
    if (!listening) {
        listener_.Reset();
        return false;
    }
    device_ = st.st_dev;
    inode_ = st.st_ino;
    path_ = native;
    notifier_ = new QSocketNotifier(listener_.Get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &HandOffServer::Accept);
    return true;
}

void HandOffServer::Close()
{
    if (!listener_.IsOpen())
        return;
    retry_->stop();
    delete notifier_;
    notifier_ = nullptr;
    listener_.Reset();
    // A player that took over from this one may listen at the path by now: its socket stays.
    struct stat st {};
    if (::lstat(path_.constData(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
        ::unlink(path_.constData());
    path_.clear();
}

void HandOffServer::Accept()
{
    while (listener_.IsOpen()) {
        const int fd = ::accept4(listener_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Take(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        // Out of descriptors (or memory): the connection held longest makes room. With none
        // to give up, the waiting connection stays queued and the server tries again in a
        // moment, rather than spinning on it or ending.
        if (!connections_.empty() && (errno == EMFILE || errno == ENFILE)) {
            Drop(connections_.front());
            continue;
        }
        notifier_->setEnabled(false);
        retry_->start(RetryMs);
        return;
    }
}

void HandOffServer::Take(int fd)
{
    if (!SameUser(fd)) {
        ::close(fd);
        return;
    }
    if (static_cast<int>(connections_.size()) >= MaxConnections)
        Drop(connections_.front());
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd)) {
        ::close(fd);
        delete socket;
        return;
    }
    connections_.push_back(socket);
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Forget(socket); });
    // A client that never finishes its request does not keep its connection.
    QTimer::singleShot(RequestTimeoutMs, socket, [this, socket] { Drop(socket); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
    Read(socket);
}

void HandOffServer::Drop(QLocalSocket* socket)
{
    Forget(socket);
    socket->abort();
}

void HandOffServer::Forget(QLocalSocket* socket)
{
    const auto at = std::find(connections_.begin(), connections_.end(), socket);
    if (at == connections_.end())
        return;
    connections_.erase(at);
    socket->deleteLater();
}

void HandOffServer::Read(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < LengthBytes)
        return;
    const QByteArray head = socket->peek(LengthBytes);
    const quint32 length = qFromBigEndian<quint32>(head.constData());
    const auto drop = [this, socket] { Drop(socket); };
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
    socket->flush();                // now, before newer connections may push this one out
    socket->disconnectFromServer(); // sends the answer first
    // From the event loop: playing the song may show a box, whose own loop must not run
    // inside the socket's signal.
    const QString path = song.isEmpty() ? QString() : FileNameText(song);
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
    if (!SameUser(static_cast<int>(socket.socketDescriptor())))
        return HandOffResult::Refused;

    const QByteArray bytes = FileNameBytes(song);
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

StartRole ClaimPlayer(InstanceLock& lock, const QString& socketPath, const QString& song,
                      int timeoutMs)
{
    // A player that took over from a deaf one needs no long wait to be found: it answers
    // at once or not at all.
    constexpr int TakenOverAnswerMs = 1000;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (lock.Acquire()) {
            return HandOff(socketPath, song, TakenOverAnswerMs) == HandOffResult::Delivered
                       ? StartRole::HandedOver
                       : StartRole::Player;
        }
        switch (HandOff(socketPath, song, static_cast<int>(deadline.remainingTime()))) {
        case HandOffResult::Delivered:
            return StartRole::HandedOver;
        case HandOffResult::Refused:
            return StartRole::Refused;
        case HandOffResult::NoAnswer:
            return StartRole::NoAnswer;
        case HandOffResult::NoPlayer:
            break; // still starting, or on its way out: soon it listens or the lock is free
        }
        if (deadline.hasExpired())
            return StartRole::Player; // the lock's holder no longer listens
        QThread::msleep(50);
    }
}

} // namespace zel
