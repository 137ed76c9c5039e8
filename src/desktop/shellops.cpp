#include "desktop/shellops.h"

#include "base/filenames.h"
#include "base/helpers.h"
#include "base/messages.h"
#include "base/pendingwrites.h"
#include "base/posixfile.h"
#include "desktop/trash.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {

namespace {

using posix::Native;
using posix::UniqueFd;

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The name that the boxes show for a path: its file name, or the whole path when it has
// none.
QString ShownName(const QString& path)
{
    const QString name = FileNameOf(path);
    return Quoted(name.isEmpty() ? path : name);
}

void ErrorBox(const QString& title, const QString& text, QWidget* owner)
{
    MsgBox(text, MsgButtons::Ok, title, MsgIcon::Critical, owner);
}

void CopyError(const QString& source, const QString& reason, QWidget* owner)
{
    ErrorBox(QStringLiteral("Error Copying File"),
             QStringLiteral("Cannot copy ") + ShownName(source) + QStringLiteral(": ") + reason,
             owner);
}

// stat (or lstat, not following a final link); 0 or the errno value.
int Stat(const QByteArray& path, struct stat* st, bool followLink = true)
{
    const int result = followLink ? ::stat(path.constData(), st) : ::lstat(path.constData(), st);
    return result == 0 ? 0 : errno;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The progress window of a copy: it appears only once the copy has run for half a
// second, so that short copies show nothing.
class CopyProgress {
public:
    CopyProgress(QWidget* owner, QString name, qint64 total)
        : owner_(owner)
        , name_(std::move(name))
        , total_(total)
    {
        clock_.start();
    }

    // Shows how far the copy is and lets the window system run; false when the user has
    // cancelled.
    bool Step(qint64 done)
    {
        if (!view_ && !opened_ && clock_.elapsed() >= DelayMs) {
            opened_ = true;
            view_ = Messages().OpenProgress(
                owner_, QStringLiteral("Copying..."),
                QStringLiteral("Copying ") + Quoted(name_) + QStringLiteral("..."), Steps);
        }
        if (view_ && !cancelled_ &&
            !view_->Update(total_ > 0 ? static_cast<int>(done * Steps / total_) : Steps))
            cancelled_ = true;
        return !cancelled_;
    }

private:
    static constexpr int DelayMs = 500;
    static constexpr int Steps = 1000;

    QWidget* owner_;
    QString name_;
    qint64 total_;
    QElapsedTimer clock_;
    std::unique_ptr<ProgressView> view_;
    bool opened_ = false;
    bool cancelled_ = false;
};

// A file beside the target that the copy goes into; removed unless Keep() was called.
class PartFile {
public:
    explicit PartFile(QByteArray folder)
        : folder_(std::move(folder))
    {}
    ~PartFile()
    {
        fd_.Reset();
        if (!path_.isEmpty() && !kept_)
            ::unlink(path_.constData());
        pending_.Finish();
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Creates the file with the source's permissions, which the umask does not cut, as
    // a move keeps them. Its name is noted first, so that a copy cut off by a kill is
    // removed by the next start. Returns 0 or an errno value.
    int Create(mode_t mode)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            // A hidden name, so that no song list shows the copy while it is being made.
            const QByteArray path =
                folder_ + "/.zelcopy-" +
                QByteArray::number(QRandomGenerator::global()->generate64(), 36);
            if (const int error = pending_.NoteLeftover(path); error != 0)
                return error;
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) {
                fd_.Reset(fd);
                path_ = path;
                return ::fchmod(fd, mode) == 0 ? 0 : errno;
            }
            const int error = errno;
            pending_.Finish();
            if (error != EEXIST)
                return error;
        }
        return EEXIST;
    }

    int Fd() const { return fd_.Get(); }
    int Close() { return fd_.Close(); }
    const QByteArray& Path() const { return path_; }
    void Keep() { kept_ = true; }

private:
    QByteArray folder_;
    QByteArray path_;
    UniqueFd fd_;
    bool kept_ = false;
    PendingWrite pending_;
};

// Copies the bytes from `in` into the part file; 0, an errno value, or ECANCELED.
int CopyBytes(int in, PartFile& part, qint64 total, qint64* copied, CopyProgress& progress)
{
    constexpr qint64 ChunkSize = 1 << 20;
    std::vector<char> buffer(ChunkSize);
    *copied = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        if (const int error = posix::WriteAll(part.Fd(), buffer.data(), got); error != 0)
            return error;
        *copied += got;
        if (!progress.Step(std::min(*copied, total)))
            return ECANCELED;
    }
}

} // namespace

bool ShellCopyFile(const QString& source, const QString& target, QWidget* owner)
{
    const QByteArray from = Native(source);
    const QByteArray to = Native(target);
    struct stat src {};
    if (const int error = source.isEmpty() ? ENOENT : Stat(from, &src); error != 0) {
        CopyError(source, posix::ReasonText(error), owner);
        return false;
    }
    // Devices, pipes and sockets are never opened: reading one may block or consume it.
    if (!S_ISREG(src.st_mode)) {
        CopyError(source, QStringLiteral("It is not an ordinary file."), owner);
        return false;
    }

    struct stat dst {};
    bool replacing = false;
    const int targetError = target.isEmpty() ? ENOENT : Stat(to, &dst);
    if (targetError == 0) {
        // Replacing a file by itself would cut it to nothing before it is read.
        if (SameFile(src, dst)) {
            CopyError(source, QStringLiteral("The source and destination file names are the same."),
                      owner);
            return false;
        }
        if (S_ISDIR(dst.st_mode)) {
            CopyError(source, posix::ReasonText(EISDIR), owner);
            return false;
        }
        const QString question = QStringLiteral("The folder ") + Quoted(ParentFolder(target)) +
                                 QStringLiteral(" already contains a file named ") +
                                 ShownName(target) +
                                 QStringLiteral(".\n\nWould you like to replace the existing "
                                                "file with this one?");
        if (MsgBox(question, MsgButtons::YesNo, QStringLiteral("Confirm File Replace"),
                   MsgIcon::Exclamation, owner) != MsgResult::Yes)
            return false;
        replacing = true;
    } else if (target.isEmpty() || targetError != ENOENT) {
        CopyError(source, posix::ReasonText(targetError), owner);
        return false;
    }

    UniqueFd in(::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat opened {};
    if (!in.IsOpen() || ::fstat(in.Get(), &opened) != 0) {
        const int error = errno;
        CopyError(source, posix::ReasonText(error), owner);
        return false;
    }
    if (!SameFile(src, opened) || !S_ISREG(opened.st_mode)) {
        CopyError(source, QStringLiteral("The file changed while it was being opened."), owner);
        return false;
    }

    PartFile part(Native(ParentFolder(target)));
    int error = part.Create(src.st_mode & 0777);
    // A move to another disk keeps the song's extended attributes, as mv does; those the
    // user may not set (another program's, the system's) stay behind, also as there.
    if (error == 0)
        posix::CopyExtendedAttributes(in.Get(), part.Fd());
    qint64 copied = 0;
    if (error == 0) {
        CopyProgress progress(owner, FileNameOf(source), src.st_size);
        error = CopyBytes(in.Get(), part, src.st_size, &copied, progress);
    }
    if (error == ECANCELED)
        return false; // the user's own choice: no box
    if (error == 0) {
        // The copy keeps the song's date, as a copy in the desktop's file manager does.
        const struct timespec times[2] = {src.st_atim, src.st_mtim};
        ::futimens(part.Fd(), times);
    }
    struct stat written {};
    struct stat now {};
    if (error == 0 && ::fsync(part.Fd()) != 0)
        error = errno;
    if (error == 0 && (::fstat(part.Fd(), &written) != 0 || ::fstat(in.Get(), &now) != 0))
        error = errno;
    if (error == 0 && (written.st_size != copied || now.st_size != copied)) {
        CopyError(source, QStringLiteral("The file changed while it was being copied."), owner);
        return false;
    }
    if (error == 0)
        error = part.Close();
    if (error == 0) {
        // A file that appeared at the target while the user was not asked stays.
        error = replacing ? (::rename(part.Path().constData(), to.constData()) == 0 ? 0 : errno)
                          : posix::RenameNoReplace(part.Path(), to);
    }
    if (error != 0) {
        CopyError(source,
                  error == EEXIST ? QStringLiteral("A file named ") + ShownName(target) +
                                        QStringLiteral(" already exists.")
                                  : posix::ReasonText(error),
                  owner);
        return false;
    }
    part.Keep();
    // The new name must reach the disk too, or a crash could lose the whole copy.
    SyncFolder(Native(ParentFolder(target)));
    return true;
}

bool ShellDeleteFile(const QString& path, QWidget* owner)
{
    const QString title = QStringLiteral("Error Deleting File");
    struct stat st {};
    if (const int error = path.isEmpty() ? ENOENT : Stat(Native(path), &st, false); error != 0) {
        ErrorBox(title,
                 QStringLiteral("Cannot delete ") + ShownName(path) + QStringLiteral(": ") +
                     posix::ReasonText(error),
                 owner);
        return false;
    }
    if (MsgBox(QStringLiteral("Are you sure you want to move ") + ShownName(path) +
                   QStringLiteral(" to the Trash?"),
               MsgButtons::YesNo, QStringLiteral("Confirm File Delete"), MsgIcon::Question,
               owner) != MsgResult::Yes)
        return false;

    // The user agreed to the file the question named: one that another program has put in
    // its place while the question was open is not theirs to lose.
    const FileIdentity asked{st.st_dev, st.st_ino};
    const TrashResult result = MoveToTrash(path, &asked);
    if (result.error == 0)
        return true;
    QString text =
        QStringLiteral("Cannot move ") + ShownName(path) + QStringLiteral(" to the Trash: ");
    if (result.noTrash)
        text += QStringLiteral("no Trash on its disk can take it. ");
    if (result.changed)
        text += QStringLiteral("another file has taken its name since you were asked.");
    else
        text += posix::ReasonText(result.error);
    text += QStringLiteral(" The file has not been deleted.");
    ErrorBox(title, text, owner);
    return false;
}

bool ShellRenameFile(const QString& oldPath, const QString& newPath, QWidget* owner)
{
    const auto fail = [&](const QString& reason) {
        ErrorBox(QStringLiteral("Error Renaming File"),
                 QStringLiteral("Cannot rename ") + ShownName(oldPath) + QStringLiteral(": ") +
                     reason,
                 owner);
        return false;
    };
    const QByteArray from = Native(oldPath);
    const QByteArray to = Native(newPath);
    struct stat old {};
    if (const int error = oldPath.isEmpty() ? ENOENT : Stat(from, &old, false); error != 0)
        return fail(posix::ReasonText(error));
    if (newPath.isEmpty() || FileNameOf(newPath).isEmpty())
        return fail(QStringLiteral("The new name is empty."));
    const QString oldAbsolute = AbsoluteFilePath(oldPath);
    const QString newAbsolute = AbsoluteFilePath(newPath);
    if (oldAbsolute == newAbsolute)
        return true;

    int error = posix::RenameNoReplace(from, to);
    if (error == EEXIST) {
        // On a disk that ignores letter case (a FAT music stick) the new spelling finds the
        // file itself; the change goes through a passing name.
        struct stat existing {};
        if (::lstat(to.constData(), &existing) == 0 && SameFile(old, existing) &&
            ParentFolder(oldAbsolute) == ParentFolder(newAbsolute) &&
            FileNameOf(oldAbsolute).compare(FileNameOf(newAbsolute), Qt::CaseInsensitive) == 0) {
            const QByteArray passing =
                Native(ParentFolder(oldAbsolute)) + "/.zelrename-" +
                QByteArray::number(QRandomGenerator::global()->generate64(), 36);
            error = posix::RenameNoReplace(from, passing);
            if (error == 0) {
                error = posix::RenameNoReplace(passing, to);
                if (error != 0)
                    posix::RenameNoReplace(passing, from);
            }
        }
    }
    if (error == EEXIST)
        return fail(QStringLiteral("A file named ") + ShownName(newPath) +
                    QStringLiteral(" already exists. Specify a different file name."));
    if (error != 0)
        return fail(posix::ReasonText(error));
    return true;
}

QString BrowseForFolder(QWidget* owner, const QString& title, const QString& startFolder)
{
    return Messages().ChooseFolder(owner, title, startFolder);
}

QString SpecialFolderPath(QWidget* owner, int folder)
{
    Q_UNUSED(owner)
    if (folder != DesktopFolder)
        return QString();
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
}

QString DesktopFolderPath(QWidget* owner)
{
    return SpecialFolderPath(owner, DesktopFolder);
}

} // namespace zel
