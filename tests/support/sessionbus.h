#pragma once

#include "support/fixtures.h"

#include <QString>

#include <sys/types.h>

namespace zel::test {

// A session bus of the test's own: a dbus-daemon started from Debian's package with no
// services to start on demand, ended with this object (or with the test process).
class SessionBus {
public:
    // Starts the bus; fails the calling test when it cannot.
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool IsRunning() const { return pid_ > 0; }
    // The address for DBUS_SESSION_BUS_ADDRESS.
    const QString& Address() const { return address_; }

private:
    TempFolder folder_;
    pid_t pid_ = -1;
    QString address_;
};

} // namespace zel::test
