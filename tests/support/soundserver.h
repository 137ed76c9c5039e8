#pragma once

#include "support/fixtures.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace zel::test {

// A sound server of the test's own: a PulseAudio from Debian's package with one silent
// sink, on a socket in a temporary folder. While the object lives, the players the test
// makes reach it (and no other server) through the client variables, which are put back
// afterwards; a server that is gone is never started on demand.
class SoundServer {
public:
    // Starts the server; fails the calling test when it cannot.
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    bool IsRunning() const { return pid_ > 0; }
    // Stops the server in its tracks (SIGSTOP), as a hung server is: its connections stay
    // open and it answers nothing.
    void Hang();
    // Lets it go on (SIGCONT).
    void Resume();
    // Ends it; the players then find no server at its address.
    void End();
    // Starts it again at the same address.
    void Restart();

private:
    void Launch();

    TempFolder folder_;
    pid_t pid_ = -1;
    QByteArray oldServer_;
    QByteArray oldConfig_;
    bool hadServer_ = false;
    bool hadConfig_ = false;
};

} // namespace zel::test
