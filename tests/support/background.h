#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

namespace zel::test {

// A program the test runs beside it (a bus, an X server, a window manager), ended with
// this object, or with the test process should that end first.
class BackgroundProgram {
public:
    BackgroundProgram() = default;
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    // Starts `argv` (found on PATH) with `environment` ("NAME=value") added to the test's
    // own; what it writes to its error output goes to the file `log`. False when it could
    // not be started.
    bool Start(const QList<QByteArray>& argv, const QList<QByteArray>& environment,
               const QString& log);
    // The first line the program writes to its standard output, without the line break;
    // "" when none came within the time.
    QString FirstLine(int timeoutMs);
    bool IsRunning() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

} // namespace zel::test
