#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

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

    explicit HandOffServer(QObject* parent = nullptr);
    ~HandOffServer() override;

    // Listens at the path. A socket file already there is one a crashed run left behind:
    // the caller holds the instance lock, so no other player listens on it. False when
    // the socket cannot be made; the player then runs without taking songs.
    bool Listen(const QString& path);
    // Stops taking requests and removes the socket file.
    void Close();
    bool IsListening() const;

signals:
    // A second start handed over a song (an absolute path), or "" to bring the player to
    // the front.
    void Received(const QString& song);

private:
    void Accept();
    void Read(QLocalSocket* socket);

    QLocalServer* server_; // a child of this object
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

} // namespace zel
