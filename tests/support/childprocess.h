#pragma once

// Running a piece of a test in a child process: for cases that need other rights or limits
// than the test process has (as root, a read-only folder stops nothing).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

#include <sys/resource.h>
#include <sys/types.h>

namespace zel::test {

// What a child process reports back: "key=value" lines, in the order they were added.
class ChildReport {
public:
    void Add(const QString& key, const QString& value);
    void Add(const QString& key, bool value) { Add(key, QString::number(value ? 1 : 0)); }

    QByteArray Bytes() const;
    static ChildReport Parse(const QByteArray& bytes);

    bool Contains(const QString& key) const { return !Values(key).isEmpty(); }
    // The first value of the key, "" when there is none.
    QString Value(const QString& key) const;
    QStringList Values(const QString& key) const;

private:
    QList<QPair<QString, QString>> entries_;
};

// Runs `body` in a forked copy of the test process and returns the report it made. A
// child that crashes, exits early or cannot report fails the calling test; the returned
// report then holds "failed"; so does one that runs longer than the timeout, which is
// killed. Every "error" entry of the report fails the test too. Qt's thread pools are
// emptied of their threads first, since the copy has only the thread that forks.
ChildReport RunInChild(const std::function<ChildReport()>& body, int timeoutMs = 60000);

// RunInChild with the child put under `limit` before the body runs: DropToNobody, or a
// LimitFileSize. What the limit could not do ends the child with it as an "error".
ChildReport RunInLimitedChild(const std::function<QString()>& limit,
                              const std::function<ChildReport()>& body, int timeoutMs = 60000);

// Starts `body` in a forked copy of the test process and returns the child's process id at
// once, for a test that acts on the child while it runs (kills it, talks to it); -1, with
// the test failed, when there can be no child. The child ends when the body returns,
// without the test process's destructors and exit handlers.
pid_t StartChild(const std::function<void()>& body);
// Waits for a child of StartChild to end and returns its wait status.
int WaitForChild(pid_t pid);

// In a child: gives up every right of root for those of the user "nobody" (its group,
// no other groups). Returns "" or why it could not. A process that is not root already
// has no rights to give up, and stays as it is.
QString DropToNobody();

// In a child: files may grow to `bytes` at most; a write beyond fails with EFBIG instead
// of ending the process.
QString LimitFileSize(rlim_t bytes);

// Lets everybody into the folder (read and search), so that "nobody" reaches the files.
void OpenToEverybody(const QString& folder);

// Sets the file's or folder's mode bits; a failure fails the calling test.
void SetMode(const QString& path, mode_t mode);

// Runs `body` in a child process dropped to "nobody" (see DropToNobody). The body returns
// what went wrong, "" when every check held; RunAsNobody returns that text.
QString RunAsNobody(const std::function<QString()>& body);

} // namespace zel::test
