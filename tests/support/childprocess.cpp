/*
 * Runs parts of a test in forked copies of the test process and carries what they found back over
 * a pipe as lines of text. RunInChild is the centre: the child turns its ChildReport into bytes,
 * and the parent reads them to the end of the pipe, reaps the child and parses them again.
 * RunInLimitedChild and RunAsNobody go through it and give up rights or set limits inside the
 * child first, so the test process keeps its own. StartChild has no pipe and leaves the reaping to
 * the caller, through WaitForChild.
 */
#include "support/childprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zel::test {

void ChildReport::Add(const QString& key, const QString& value)
{
    entries_.append({key, value});
}

QByteArray ChildReport::Bytes() const
{
    QByteArray bytes;
    for (const auto& [key, value] : entries_) {
        QString escaped = value;
        // Backslashes are doubled before line breaks are replaced; in the other order the
        // backslash that stands for a line break would be doubled too, and Parse would read it
        // back as plain text.
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        // Only the value is escaped, so a key must hold neither '=' nor a line break.
        bytes += key.toUtf8() + '=' + escaped.toUtf8() + '\n';
    }
    return bytes;
}

ChildReport ChildReport::Parse(const QByteArray& bytes)
{
    ChildReport report;
    for (const QByteArray& line : bytes.split('\n')) {
        // The first '=' ends the key, so a value may hold more of them: "box=a=b" gives the key
        // "box" and the value "a=b". The empty piece after the last line break has none and is
        // skipped.
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        QString value;
        const QString raw = QString::fromUtf8(line.mid(equals + 1));
        for (qsizetype i = 0; i < raw.size(); ++i) {
            // A backslash at the very end of a line has nothing to escape and is kept as it
            // stands.
            if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size()) {
                ++i;
                value += raw[i] == QLatin1Char('n') ? QLatin1Char('\n') : raw[i];
            } else {
                value += raw[i];
            }
        }
        report.Add(QString::fromUtf8(line.left(equals)), value);
    }
    return report;
}

QString ChildReport::Value(const QString& key) const
{
    // A missing key and a key with an empty value look the same here; Contains tells them apart.
    const QStringList values = Values(key);
    return values.isEmpty() ? QString() : values.first();
}

QStringList ChildReport::Values(const QString& key) const
{
    QStringList values;
    for (const auto& [name, value] : entries_) {
        if (name == key)
            values.append(value);
    }
    return values;
}

namespace {

// The child has only the thread that forks it: work that a thread pool hands to one of its
// idle threads there (Qt draws large fills on the GUI pool) would never be done. Waiting
// until a pool is done also ends its idle threads, so the child starts its own.
void EmptyThreadPools()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        for (QThreadPool* pool : app->findChildren<QThreadPool*>())
            pool->waitForDone();
    }
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace

pid_t StartChild(const std::function<void()>& body)
{
    EmptyThreadPools();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return -1;
    }
    // The child must not get past this block, or it would run the rest of the test a second time.
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    return pid;
}

int WaitForChild(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

ChildReport RunInChild(const std::function<ChildReport()>& body, int timeoutMs)
{
    ChildReport failed;
    // Returned whenever the child gave no usable report, so that a caller can ask for "failed"
    // instead of mistaking missing entries for results.
    failed.Add(QStringLiteral("failed"), QStringLiteral("1"));
    int fds[2];
    // Close-on-exec keeps the write end out of programs the body may start; one that outlived the
    // child would hold the pipe open, and the parent would wait on for its end.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return failed;
    }
    EmptyThreadPools();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return failed;
    }
    if (pid == 0) {
        ::close(fds[0]);
        QByteArray bytes;
        // An exception that left this block would unwind into the copied frames of the test. It is
        // sent as an "error" entry instead, which fails the test in the parent.
        try {
            bytes = body().Bytes();
        } catch (const std::exception& e) {
            bytes = QByteArray("error=exception: ") + e.what() + '\n';
        }
        const char* data = bytes.constData();
        qsizetype left = bytes.size();
        // A pipe may take only part of a large report at a time, so the rest is offered again
        // until nothing is left.
        while (left > 0) {
            const ssize_t written = ::write(fds[1], data, static_cast<size_t>(left));
            if (written <= 0 && errno != EINTR)
                ::_exit(4);
            if (written > 0) {
                data += written;
                left -= written;
            }
        }
        // No destructors, no exit handlers: they belong to the test process.
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent's own write end has to be closed by now: while it is open, read would not report
    // the end of the pipe when the child is done.
    QByteArray bytes;
    char buffer[4096];
    // A child that hangs (an operation looping for ever) is ended rather than left behind.
    QDeadlineTimer deadline(timeoutMs);
    bool timedOut = false;
    for (;;) {
        pollfd wait{fds[0], POLLIN, 0};
        // Each wait gets only what remains of the whole timeout, so pieces that arrive do not
        // start the time anew.
        const int ready = ::poll(&wait, 1, static_cast<int>(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        // The pipe is emptied while the child runs. Waiting for the child's end first would hang
        // on a report larger than the pipe holds, since the child would be stuck in its write.
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, got);
    }
    ::close(fds[0]);
    // A killed child is reaped here as well, so it does not stay behind as a zombie.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        ADD_FAILURE() << "the child process took longer than " << timeoutMs << " ms";
        return failed;
    }
    // The child ends with 0 after its write loop. A signal or another code, such as the 4 of a
    // failed write, means the bytes may be cut short, so they are not parsed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the child process did not finish (status " << status << ")";
        return failed;
    }
    const ChildReport report = ChildReport::Parse(bytes);
    for (const QString& error : report.Values(QStringLiteral("error")))
        ADD_FAILURE() << "in the child process: " << error.toStdString();
    return report;
}

QString DropToNobody()
{
    if (::geteuid() != 0)
        return QString();
    const passwd* user = ::getpwnam("nobody");
    if (!user)
        return QStringLiteral("there is no user nobody");
    // The ids are copied out because getpwnam returns storage that a later lookup may overwrite.
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    // The writes of songs keep their journals in the data folder: nobody gets one of its
    // own beside the test's, which it may reach but not read.
    const QByteArray home = qgetenv("ZELMP3_HOME");
    // With ZELMP3_HOME at /tmp/t/home, the base is /tmp/t and the new data folder
    // /tmp/t/nobody/ZEL Mp3. When the variable is unset, the base is empty and nothing is made.
    struct stat within {};
    if (const QByteArray base = home.left(home.lastIndexOf('/'));
        !base.isEmpty() && ::stat(base.constData(), &within) == 0) {
        const QByteArray own = base + "/nobody";
        const QByteArray data = own + "/ZEL Mp3";
        // All of this needs root and so comes before the rights are dropped. Folders that an
        // earlier child made are taken over.
        if (::chmod(base.constData(), 0711) != 0 ||
            (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST) ||
            (::mkdir(data.constData(), 0700) != 0 && errno != EEXIST) ||
            ::chown(own.constData(), uid, gid) != 0 || ::chown(data.constData(), uid, gid) != 0)
            return QStringLiteral("cannot make nobody's data folder: ") +
                   QString::fromLocal8Bit(std::strerror(errno));
        qputenv("ZELMP3_HOME", data);
    }
    // The user id goes last, because without root the groups could no longer be changed. Setting
    // the real, effective and saved ids together leaves no old one to return to.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
        ::setresuid(uid, uid, uid) != 0)
        return QStringLiteral("cannot become nobody: ") +
               QString::fromLocal8Bit(std::strerror(errno));
    // Becoming root again is tried on purpose: if it works, the drop did not hold.
    if (::geteuid() != uid || ::getegid() != gid || ::setresuid(0, 0, 0) == 0)
        return QStringLiteral("still has root's rights");
    return QString();
}

QString LimitFileSize(rlim_t bytes)
{
    // By default this signal ends the process before the write can return its error.
    std::signal(SIGXFSZ, SIG_IGN);
    // The hard limit is lowered with the soft one, so a child without root's rights cannot raise
    // it again.
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return QStringLiteral("setrlimit: ") + QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

void OpenToEverybody(const QString& folder)
{
    if (::chmod(QFile::encodeName(folder).constData(), 0755) != 0)
        ADD_FAILURE() << "chmod " << folder.toStdString() << ": " << std::strerror(errno);
}

void SetMode(const QString& path, mode_t mode)
{
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
        ADD_FAILURE() << "chmod " << path.toStdString() << ": " << std::strerror(errno);
}

ChildReport RunInLimitedChild(const std::function<QString()>& limit,
                              const std::function<ChildReport()>& body, int timeoutMs)
{
    return RunInChild(
        [&] {
            // A limit that fails keeps the body from running, as its results would come from the
            // wrong conditions.
            if (const QString why = limit(); !why.isEmpty()) {
                ChildReport out;
                out.Add(QStringLiteral("error"), why);
                return out;
            }
            return body();
        },
        timeoutMs);
}

QString RunAsNobody(const std::function<QString()>& body)
{
    const ChildReport report = RunInChild([&] {
        ChildReport child;
        const QString why = DropToNobody();
        if (!why.isEmpty())
            child.Add(QStringLiteral("error"), why);
        else
            child.Add(QStringLiteral("problems"), body());
        return child;
    });
    if (report.Contains(QStringLiteral("failed")))
        return QStringLiteral("the child process failed");
    // When the rights could not be dropped there is no "problems" entry and this is empty;
    // RunInChild has then failed the test through the "error" entry.
    return report.Value(QStringLiteral("problems"));
}

} // namespace zel::test
