/*
 * Runs a private D-Bus session bus for a test, with its socket, configuration and log in a
 * temporary folder. The configuration is written first, then the daemon is started on it, and the
 * first line it prints becomes the address. An empty address means that there is no bus.
 */
#include "support/sessionbus.h"

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

namespace zel::test {

SessionBus::SessionBus()
{
    const QString config = folder_.File(QStringLiteral("session.conf"));
    // The policy lets any client own any name and send to any destination, so a test needs no
    // service files or rules of its own.
    WriteBytes(config, QByteArray("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                                  "Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/"
                                  "busconfig.dtd\">\n"
                                  "<busconfig>\n"
                                  "  <type>session</type>\n"
                                  "  <listen>unix:path=") +
                           QFile::encodeName(folder_.File(QStringLiteral("bus"))) +
                           "</listen>\n"
                           "  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "  </policy>\n"
                           "</busconfig>\n");
    // Its complaints (as root it cannot raise its file limit) go to a log, shown when it
    // fails to start.
    const QString log = folder_.File(QStringLiteral("bus.log"));
    // --nofork keeps the bus in the very process that daemon_ started instead of a detached child,
    // and --print-address=1 writes the address to standard output.
    if (daemon_.Start({"dbus-daemon", "--config-file=" + QFile::encodeName(config), "--nofork",
                       "--nopidfile", "--print-address=1"},
                      {}, log))
        address_ = daemon_.FirstLine(10000);
    // One check covers both a daemon that could not be started and one that printed no address
    // within ten seconds. ADD_FAILURE does not throw, so the object is still constructed.
    if (address_.isEmpty())
        ADD_FAILURE() << "dbus-daemon (package dbus-daemon) did not start a bus: "
                      << ReadBytes(log).toStdString();
}

} // namespace zel::test
