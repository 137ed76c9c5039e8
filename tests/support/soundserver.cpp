/*
 * Runs a private PulseAudio as a child process and steers clients to it through two environment
 * variables. The constructor saves the old values, points the variables into the temporary folder
 * and launches; the destructor ends the child and then restores them. The methods share pid_:
 * positive for a child not yet reaped, -1 for none. Signals go out only while it is positive,
 * because kill with -1 would address every process the user may signal.
 */
#include "support/soundserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zel::test {

SoundServer::SoundServer()
    : oldServer_(qgetenv("PULSE_SERVER"))
    , oldConfig_(qgetenv("PULSE_CLIENTCONFIG"))
    , hadServer_(qEnvironmentVariableIsSet("PULSE_SERVER"))
    , hadConfig_(qEnvironmentVariableIsSet("PULSE_CLIENTCONFIG"))
{
    ::chmod(QFile::encodeName(folder_.Path()).constData(), 0700);
    const QString config =
        WriteBytes(folder_.File(QStringLiteral("client.conf")), "autospawn = no\n");
    qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(config));
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(folder_.File(QStringLiteral("native"))));
    Launch();
}

SoundServer::~SoundServer()
{
    End();
    // The flag tells a variable that was unset from one set to an empty value, which the saved
    // bytes alone cannot.
    if (hadServer_)
        qputenv("PULSE_SERVER", oldServer_);
    else
        qunsetenv("PULSE_SERVER");
    if (hadConfig_)
        qputenv("PULSE_CLIENTCONFIG", oldConfig_);
    else
        qunsetenv("PULSE_CLIENTCONFIG");
}

void SoundServer::Launch()
{
    const QByteArray socket = QFile::encodeName(folder_.File(QStringLiteral("native")));
    const QByteArray home = QFile::encodeName(folder_.Path());
    const QByteArray protocol =
        "module-native-protocol-unix socket=" + socket + " auth-anonymous=1";
    const QString log = folder_.File(QStringLiteral("server.log"));
    // A socket file left by a killed server would end the wait below before the new server
    // listens.
    QFile::remove(QFile::decodeName(socket));
    const int logFd =
        ::open(QFile::encodeName(log).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        if (logFd >= 0)
            ::close(logFd);
        return;
    }
    // execlp returns only on failure; _exit then leaves without running the exit handlers
    // inherited from the test.
    if (pid == 0) {
        // The server goes with the test, also when the test crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (logFd >= 0) {
            ::dup2(logFd, STDOUT_FILENO);
            ::dup2(logFd, STDERR_FILENO);
        }
        ::setenv("HOME", home.constData(), 1);
        ::setenv("PULSE_RUNTIME_PATH", home.constData(), 1);
        ::setenv("PULSE_STATE_PATH", home.constData(), 1);
        ::execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                 "--use-pid-file=no", "--log-level=error", "-L", protocol.constData(), "-L",
                 "module-null-sink sink_name=silent", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (logFd >= 0)
        ::close(logFd);
    pid_ = pid;
    const QDeadlineTimer deadline(10000);
    // The socket's appearance counts as started. A child that exits early is reaped here, so the
    // log is reported without waiting out the ten seconds.
    while (!QFileInfo::exists(QFile::decodeName(socket)) && !deadline.hasExpired()) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        QThread::msleep(20);
    }
    if (!QFileInfo::exists(QFile::decodeName(socket))) {
        ADD_FAILURE() << "pulseaudio (package pulseaudio) did not start: "
                      << ReadBytes(log).toStdString();
        End();
    }
}

void SoundServer::Hang()
{
    if (pid_ > 0)
        ::kill(pid_, SIGSTOP);
}

void SoundServer::Resume()
{
    if (pid_ > 0)
        ::kill(pid_, SIGCONT);
}

void SoundServer::End()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    // SIGKILL also ends a process stopped by Hang; the wait reaps it and is repeated when a signal
    // interrupts it.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

void SoundServer::Restart()
{
    End();
    Launch();
}

} // namespace zel::test
