#pragma once

#include "base/posixfile.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

#include <sys/types.h>

class QLocalSocket;
class QSocketNotifier;
class QTimer;

namespace zel {

// A second start hands its song to the running player over a local socket beside the
// instance lock. Only the user reaches the socket (owner-only permissions), and each end
// checks that the other runs as the same user before a byte is trusted.
//
// One request a connection: four bytes of length (big-endian), then the song's absolute
// path as the system spells it, or nothing to bring the player to the front. The player
// answers one byte once it has taken the request.

// The socket's path, in the same folder as the instance lock.
QString HandOffPath();

// The user id of the process at the other end of a connected local socket.
std::optional<uid_t> PeerUid(int socketFd);

class HandOffServer : public QObject {
    Q_OBJECT
public:
    // The longest path a request may carry; a longer one is no request of ours.
    static constexpr int MaxSongBytes = 64 * 1024;
    // How long a connection may take to send its request.
    static constexpr int RequestTimeoutMs = 5000;
    // The most connections held at once: a new one beyond makes the oldest go, so that a
    // flood of idle connections can neither use up the process's descriptors nor keep a
    // real request waiting.
    static constexpr int MaxConnections = 16;
    // How soon the server tries again to take a waiting connection when the process has no
    // descriptor left and holds no connection it could give up.
    static constexpr int RetryMs = 100;

    explicit HandOffServer(QObject* parent = nullptr);
    ~HandOffServer() override;

    // Listens at the path. A socket file already there is one a crashed run left behind:
    // the caller holds the instance lock, so no other player listens on it. False when
    // the socket cannot be made; the player then runs without taking songs. Once
    // listening, the server listens until Close, whatever its connections do.
    bool Listen(const QString& path);
    // Stops taking requests and removes the socket file, unless another player's socket
    // has taken its place.
    void Close();
    bool IsListening() const { return listener_.IsOpen(); }
    // The connections held now, waiting for their requests or sending their answers.
    int ConnectionCount() const { return static_cast<int>(connections_.size()); }

signals:
    // A second start handed over a song (an absolute path), or "" to bring the player to
    // the front.
    void Received(const QString& song);

private:
    void Accept();
    void Take(int fd);
    void Read(QLocalSocket* socket);
    void Drop(QLocalSocket* socket);
    void Forget(QLocalSocket* socket);

    posix::UniqueFd listener_;
    QSocketNotifier* notifier_ = nullptr; // a child of this object while listening
    QTimer* retry_;                       // a child of this object
    QByteArray path_;
    // The socket file made by Listen, to know it again at Close.
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::vector<QLocalSocket*> connections_; // children of this object, oldest first
};

enum class HandOffResult {
    Delivered, // the running player took the request
    NoPlayer,  // nothing listens at the path
    NoAnswer,  // a player listens but did not take the request in time
    Refused,   // the socket belongs to another user: nothing was sent
};

// The second start's side: hands the song (an absolute path, or "" for the front) to the
// player listening at the path. Lets events run while it waits for the answer, so a
// player in this very process can answer too.
HandOffResult HandOff(const QString& path, const QString& song, int timeoutMs);

class InstanceLock;

// What a start is, once it has looked for a running player.
enum class StartRole {
    Player,     // this start runs as the player and listens at the socket
    HandedOver, // the running player took the song: this start ends
    Refused,    // the socket belongs to another user: nothing was sent
    NoAnswer,   // a player listens but did not take the request in time
};

// Takes the instance lock, or hands the song (an absolute path, or "") to the player
// that holds it, trying until the time is up: a player may be starting, not listening
// yet, or on its way out, soon to let go of the lock. A lock holder that still does not
// listen by then (its socket is gone) is taken over: this start runs as the player,
// without the lock, so that later starts reach it. With the lock free, a player that
// took over this way and still listens takes the song.
StartRole ClaimPlayer(InstanceLock& lock, const QString& socketPath, const QString& song,
                      int timeoutMs);

} // namespace zel
