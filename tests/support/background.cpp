/*
 * Runs a helper program in the background, with its standard output on a pipe and its standard
 * error in a log file. Start forks and executes it, then keeps the process id and the pipe's read
 * end. FirstLine waits on that pipe for one line, and the destructor closes the pipe, terminates
 * the child and reaps it.
 */
#include "support/background.h"

#include <QDeadlineTimer>
#include <QFile>

#include <vector>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zel::test {

bool BackgroundProgram::Start(const QList<QByteArray>& argv, const QList<QByteArray>& environment,
                              const QString& log)
{
    if (argv.isEmpty() || pid_ > 0)
        return false;
    // Everything the child needs is made before the fork: the copy of a process with
    // threads may only call what is safe after a fork.
    std::vector<char*> args;
    // The pointers borrow the buffers of argv, which must stay unchanged until the fork has copied
    // them.
    for (const QByteArray& arg : argv)
        args.push_back(const_cast<char*>(arg.constData()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** entry = environ; *entry; ++entry)
        env.push_back(*entry);
    for (const QByteArray& entry : environment)
        env.push_back(const_cast<char*>(entry.constData()));
    env.push_back(nullptr);

    // A log that can't be opened is not fatal: the child then keeps the inherited standard error.
    const int logFd =
        ::open(QFile::encodeName(log).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int fds[2];
    // Close-on-exec applies to these descriptors, but not to the copies dup2 makes, so the program
    // gets only its standard streams from here.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        if (logFd >= 0)
            ::close(logFd);
        return false;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::dup2(fds[1], STDOUT_FILENO);
        if (logFd >= 0)
            ::dup2(logFd, STDERR_FILENO);
        ::execvpe(args[0], args.data(), env.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    if (logFd >= 0)
        ::close(logFd);
    if (pid < 0) {
        ::close(fds[0]);
        return false;
    }
    pid_ = pid;
    output_ = fds[0];
    // A failed exec still returns true; the child exits with 127 and FirstLine gives an empty
    // string.
    return true;
}

QString BackgroundProgram::FirstLine(int timeoutMs)
{
    QByteArray line;
    const QDeadlineTimer deadline(timeoutMs);
    while (output_ >= 0 && !line.contains('\n') && !deadline.hasExpired()) {
        pollfd wait{output_, POLLIN, 0};
        // A timeout or an interrupting signal goes back to the loop's deadline check.
        if (::poll(&wait, 1, static_cast<int>(deadline.remainingTime())) <= 0)
            continue;
        char buffer[512];
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got <= 0)
            break;
        line.append(buffer, got);
    }
    // "ready\r\nmore" gives "ready"; the bytes after the newline are dropped.
    return line.contains('\n') ? QString::fromUtf8(line.left(line.indexOf('\n'))).trimmed()
                               : QString();
}

BackgroundProgram::~BackgroundProgram()
{
    if (output_ >= 0)
        ::close(output_);
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace zel::test
