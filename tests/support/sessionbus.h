#pragma once

#include "support/background.h"
#include "support/fixtures.h"

#include <QString>

namespace zel::test {

// A session bus of the test's own: a dbus-daemon started from Debian's package with no
// services to start on demand, ended with this object (or with the test process).
class SessionBus {
public:
    // Starts the bus; fails the calling test when it cannot.
    SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool IsRunning() const { return daemon_.IsRunning(); }
    // The address for DBUS_SESSION_BUS_ADDRESS.
    const QString& Address() const { return address_; }

private:
    TempFolder folder_;
    BackgroundProgram daemon_;
    QString address_;
};

} // namespace zel::test
