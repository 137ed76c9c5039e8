/*
 * Brings up an X desktop in stages: server, window manager, then the panel if asked for, each
 * awaited before the next step. IsRunning rests on display_, which is set once the window manager
 * is ready and cleared again if the panel fails. Environment passes display_ on, Xdotool runs in
 * that environment, and WindowPosition reads Xdotool's output.
 */
#include "support/xdesktop.h"

#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace zel::test {

XDesktop::XDesktop(Panel panel)
{
    // The server picks a free display itself and names it on its standard output.
    const QString serverLog = folder_.File(QStringLiteral("xvfb.log"));
    QString number;
    // A failed Start leaves number empty, so the one check below reports that case too.
    if (server_.Start(
            {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {},
            serverLog))
        number = server_.FirstLine(20000);
    if (number.isEmpty()) {
        ADD_FAILURE() << "Xvfb (package xvfb) did not start: "
                      << ReadBytes(serverLog).toStdString();
        return;
    }
    const QString display = QLatin1Char(':') + number;

    // Openbox runs its start-up command once it manages the screen.
    const QString ready = folder_.File(QStringLiteral("wm-ready"));
    const QString wmLog = folder_.File(QStringLiteral("openbox.log"));
    // With the configuration folder inside the temporary one, the user's own openbox settings do
    // not apply.
    const bool started = windowManager_.Start(
        {"openbox", "--sm-disable", "--startup", "touch " + QFile::encodeName(ready)},
        {"DISPLAY=" + display.toUtf8(), "XDG_CONFIG_HOME=" + QFile::encodeName(folder_.Path()),
         "XDG_CACHE_HOME=" + QFile::encodeName(folder_.Path())},
        wmLog);
    if (!started || !WaitFor([&] { return QFile::exists(ready); }, 20000)) {
        ADD_FAILURE() << "openbox (package openbox) did not start: "
                      << ReadBytes(wmLog).toStdString();
        return;
    }
    // Has to be set before the panel stage, whose Xdotool calls take the display from here.
    display_ = display;

    if (panel == Panel::Tray) {
        const QString panelLog = folder_.File(QStringLiteral("trayer.log"));
        bool shown = false;
        if (panel_.Start({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                          "--width", "120", "--height", "32"},
                         {"DISPLAY=" + display.toUtf8()}, panelLog))
            shown = WaitFor(
                [&] {
                    // Passing found makes a search without a match a reason to poll again instead
                    // of a test failure.
                    bool found = false;
                    Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                             QStringLiteral("--name"), QStringLiteral("^panel$")},
                            &found);
                    return found;
                },
                20000);
        if (!shown) {
            ADD_FAILURE() << "trayer (package trayer) did not start: "
                          << ReadBytes(panelLog).toStdString();
            // Makes IsRunning false, although the server and window manager were started.
            display_.clear();
        }
    }
}

QProcessEnvironment XDesktop::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    // Replaces the "offscreen" that the shared main may have set, with which a program would put
    // no window on this display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

QByteArray XDesktop::Xdotool(const QStringList& arguments, bool* ok) const
{
    QProcess xdotool;
    xdotool.setProcessEnvironment(Environment());
    xdotool.start(QStringLiteral("xdotool"), arguments);
    // The wait fails on a timeout or when xdotool cannot start; the exit code has meaning only
    // after a normal exit.
    const bool done = xdotool.waitForFinished(20000) &&
                      xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
    if (ok)
        *ok = done;
    if (!done) {
        if (!ok)
            ADD_FAILURE() << "xdotool " << arguments.join(QLatin1Char(' ')).toStdString()
                          << " failed: " << xdotool.readAllStandardError().toStdString();
        return {};
    }
    return xdotool.readAllStandardOutput().trimmed();
}

QPoint XDesktop::WindowPosition(const QString& window) const
{
    QPoint place;
    const QByteArray shell =
        Xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    // The output has lines such as "X=640", of which mid(2) leaves "640". After a failed call
    // there is no such line, so the result stays (0, 0) and the test has already been failed by
    // Xdotool.
    for (const QByteArray& line : shell.split('\n')) {
        if (line.startsWith("X="))
            place.setX(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            place.setY(line.mid(2).toInt());
    }
    return place;
}

} // namespace zel::test
