#include "base/replacefile.h"

#include "base/filenames.h"
#include "base/posixfile.h"

#include <QDir>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zel {

namespace {

ReplaceStepProbe stepProbe = nullptr;

void Step(int step)
{
    if (stepProbe)
        stepProbe(step);
}

// The commit note of a group, in the first file's folder: the new files' names (or paths,
// for a linked target elsewhere), each ended by a zero byte.
constexpr char NoteName[] = ".replace-commit";

// A new file is named "." + the target's name + "." + six letters or digits + ".new":
// hidden, so that no list shows it, and recognisable, so that one a killed process left is
// found again and never taken for a file of the user's.
constexpr int RandomLength = 6;
constexpr char NewEnd[] = ".new";
constexpr qsizetype NewEndLength = sizeof NewEnd - 1;

QByteArray ParentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray Join(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

bool IsAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The name of the target a new file was written for, or nothing when the name is not one
// of a new file.
QByteArray TargetNameOf(const QByteArray& newName)
{
    const qsizetype fixed = 1 + 1 + RandomLength + NewEndLength;
    if (newName.size() <= fixed || !newName.startsWith('.') || !newName.endsWith(NewEnd))
        return {};
    const qsizetype dot = newName.size() - NewEndLength - RandomLength - 1;
    if (newName[dot] != '.')
        return {};
    for (qsizetype i = dot + 1; i < dot + 1 + RandomLength; ++i) {
        if (!IsAlphanumeric(newName[i]))
            return {};
    }
    return newName.mid(1, dot - 1);
}

QByteArray RandomLetters()
{
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray text(RandomLength, '0');
    for (char& c : text)
        c = letters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof letters - 1))];
    return text;
}

// Where the bytes end up: the path itself, or the end of its chain of symbolic links, so
// that a linked settings file stays a link. A dangling link leads to where the file would
// be made through it.
QByteArray Resolved(const QByteArray& path)
{
    QByteArray current = path;
    for (int hops = 0; hops < 40; ++hops) {
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(current.constData(), buffer, sizeof buffer);
        if (length < 0 || length == static_cast<ssize_t>(sizeof buffer))
            return current;
        QByteArray target(buffer, length);
        current = target.startsWith('/') ? target : Join(ParentOf(current), target);
    }
    return current; // a loop of links: the checks that follow refuse it
}

// Whether the target may be replaced: missing, or a regular file the process may write.
// `mode` gets an existing file's permissions, which the new file takes over.
bool MayReplace(const QByteArray& target, std::optional<mode_t>* mode)
{
    struct stat st {};
    if (::stat(target.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISREG(st.st_mode) || ::access(target.constData(), W_OK) != 0)
        return false;
    *mode = st.st_mode & 07777;
    return true;
}

// Creates the new file beside the target, with the target's permissions where it has
// some. Its path and descriptor, or an errno value.
int CreateNew(const QByteArray& target, std::optional<mode_t> mode, QByteArray& path,
              posix::UniqueFd& fd)
{
    const QByteArray prefix = Join(ParentOf(target), "." + NameOf(target) + '.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = prefix + RandomLetters() + NewEnd;
        fd.Reset(
            ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (!fd.IsOpen()) {
            if (errno == EEXIST)
                continue;
            const int error = errno;
            path.clear();
            return error;
        }
        // A file system without permissions refuses this; the file is written all the same.
        if (mode)
            ::fchmod(fd.Get(), *mode);
        return 0;
    }
    path.clear();
    return EEXIST;
}

// Puts the new file on disk and closes it. Returns 0 or an errno value.
int Finish(posix::UniqueFd& fd)
{
    const int synced = ::fdatasync(fd.Get()) == 0 ? 0 : errno;
    const int closed = fd.Close();
    return synced != 0 ? synced : closed;
}

// Writes the bytes to a new file beside the target and puts them on disk. Its path, or
// nothing when it could not be written (no part of it is left then).
QByteArray WriteNew(const QByteArray& target, const QByteArray& bytes, std::optional<mode_t> mode)
{
    QByteArray path;
    posix::UniqueFd fd;
    if (CreateNew(target, mode, path, fd) != 0)
        return {};
    bool written = posix::WriteAll(fd.Get(), bytes.constData(), bytes.size()) == 0;
    written = Finish(fd) == 0 && written;
    if (!written) {
        ::unlink(path.constData());
        return {};
    }
    return path;
}

struct Replacement {
    QByteArray target;  // the file that is replaced
    QByteArray newFile; // its new content, beside it
};

// The target's new file, written in full; nothing when the target may not be replaced or
// the bytes could not be written.
std::optional<Replacement> Prepare(const QString& path, const QByteArray& bytes)
{
    const QByteArray native = posix::Native(path);
    if (native.isEmpty() || native.contains('\0'))
        return std::nullopt;
    Replacement replacement{Resolved(native), {}};
    std::optional<mode_t> mode;
    if (!MayReplace(replacement.target, &mode))
        return std::nullopt;
    replacement.newFile = WriteNew(replacement.target, bytes, mode);
    if (replacement.newFile.isEmpty())
        return std::nullopt;
    return replacement;
}

} // namespace

FileRewrite::FileRewrite(const QString& path, int source)
    : target_(posix::Native(path))
    , source_(source)
{}

FileRewrite::~FileRewrite()
{
    fd_.Reset();
    if (!newFile_.isEmpty())
        ::unlink(newFile_.constData());
}

int FileRewrite::KeepOwnerAndAttributes(const struct stat& old)
{
    struct stat made {};
    if (::fstat(fd_.Get(), &made) != 0)
        return errno;
    // Only root may give a file away, and only a member may give it the group: a group
    // member's write in a shared folder is done in place instead.
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd_.Get(), old.st_uid, old.st_gid) != 0)
        return InPlace;
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(fd_.Get(), old.st_mode & 07777) != 0)
        return InPlace;
    return posix::CopyExtendedAttributes(source_, fd_.Get()) == 0 ? 0 : InPlace;
}

int FileRewrite::Open()
{
    if (target_.isEmpty() || target_.contains('\0'))
        return EINVAL;
    struct stat source {};
    if (::fstat(source_, &source) != 0)
        return errno;
    device_ = source.st_dev;
    inode_ = source.st_ino;
    target_ = Resolved(target_);
    struct stat st {};
    if (::stat(target_.constData(), &st) != 0)
        return errno == ENOENT ? Swapped : errno;
    if (st.st_dev != device_ || st.st_ino != inode_)
        return Swapped;
    std::optional<mode_t> mode;
    errno = 0;
    if (!MayReplace(target_, &mode))
        return errno == 0 || errno == ENOENT ? EACCES : errno;
    if (st.st_nlink > 1)
        return InPlace;
    // The name is noted before the file exists, so that a kill leaves nothing unnoted.
    const QByteArray prefix = Join(ParentOf(target_), "." + NameOf(target_) + '.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray path = prefix + RandomLetters() + NewEnd;
        if (const int error = pending_.NoteLeftover(path); error != 0)
            return error;
        fd_.Reset(
            ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd_.IsOpen()) {
            const int error = errno;
            pending_.Finish();
            if (error == EEXIST)
                continue;
            return error == EACCES || error == EPERM ? InPlace : error;
        }
        newFile_ = path;
        break;
    }
    if (!fd_.IsOpen())
        return EEXIST;
    if (const int kept = KeepOwnerAndAttributes(st); kept != 0) {
        fd_.Reset();
        ::unlink(newFile_.constData());
        newFile_.clear();
        pending_.Finish();
        return kept;
    }
    return 0;
}

int FileRewrite::Write(const char* data, qint64 size)
{
    return fd_.IsOpen() ? posix::WriteAll(fd_.Get(), data, size) : EBADF;
}

int FileRewrite::Commit()
{
    if (!fd_.IsOpen())
        return EBADF;
    if (const int error = Finish(fd_); error != 0)
        return error;
    // Once more just before the name changes hands: a file swapped in meanwhile stays.
    struct stat st {};
    if (::lstat(target_.constData(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_)
        return Swapped;
    if (::rename(newFile_.constData(), target_.constData()) != 0)
        return errno;
    newFile_.clear();
    pending_.Finish();
    return SyncFolder(ParentOf(target_));
}

void SetReplaceStepProbe(ReplaceStepProbe probe)
{
    stepProbe = probe;
}

bool ReplaceFile(const QString& path, const QByteArray& bytes)
{
    const std::optional<Replacement> replacement = Prepare(path, bytes);
    if (!replacement)
        return false;
    if (::rename(replacement->newFile.constData(), replacement->target.constData()) != 0) {
        ::unlink(replacement->newFile.constData());
        return false;
    }
    SyncFolder(ParentOf(replacement->target));
    return true;
}

bool ReplaceFiles(const std::vector<std::pair<QString, QByteArray>>& files)
{
    if (files.size() <= 1)
        return files.empty() || ReplaceFile(files.front().first, files.front().second);

    const QByteArray noteFolder = ParentOf(posix::Native(files.front().first));
    FinishReplacing(FileNameText(noteFolder));

    std::vector<Replacement> replacements;
    const auto dropAll = [&replacements] {
        for (const Replacement& replacement : replacements)
            ::unlink(replacement.newFile.constData());
        return false;
    };
    int step = 0;
    for (const auto& [path, bytes] : files) {
        Step(++step);
        std::optional<Replacement> replacement = Prepare(path, bytes);
        if (!replacement)
            return dropAll();
        replacements.push_back(std::move(*replacement));
    }

    // The note commits the group: from the moment it has its name, the new files are the
    // group's content, whatever happens to this process.
    Step(++step);
    QByteArray noteBytes;
    for (const Replacement& replacement : replacements) {
        const bool beside = ParentOf(replacement.newFile) == noteFolder;
        noteBytes += (beside ? NameOf(replacement.newFile) : replacement.newFile) + '\0';
    }
    const QByteArray note = Join(noteFolder, NoteName);
    const QByteArray newNote = WriteNew(note, noteBytes, std::nullopt);
    if (newNote.isEmpty())
        return dropAll();
    Step(++step);
    if (::rename(newNote.constData(), note.constData()) != 0) {
        ::unlink(newNote.constData());
        return dropAll();
    }
    // On disk before any old file goes, so that a power cut cannot undo the commit
    // while keeping some of the replacements.
    SyncFolder(noteFolder);

    bool all = true;
    for (const Replacement& replacement : replacements) {
        Step(++step);
        if (::rename(replacement.newFile.constData(), replacement.target.constData()) != 0) {
            ::unlink(replacement.newFile.constData());
            all = false;
        }
    }
    for (const Replacement& replacement : replacements) {
        if (const QByteArray folder = ParentOf(replacement.target); folder != noteFolder)
            SyncFolder(folder);
    }
    Step(++step);
    ::unlink(note.constData());
    SyncFolder(noteFolder);
    return all;
}

void FinishReplacing(const QString& folder)
{
    const QByteArray native = posix::Native(folder);
    if (native.isEmpty() || native.contains('\0'))
        return;
    const QByteArray note = Join(native, NoteName);
    if (const std::optional<QByteArray> entries = posix::ReadRegularFile(FileNameText(note))) {
        for (const QByteArray& entry : entries->split('\0')) {
            if (entry.isEmpty())
                continue;
            const QByteArray newFile = entry.startsWith('/') ? entry : Join(native, entry);
            // The target is the new file's neighbour by its name: a note cannot send bytes
            // anywhere else.
            const QByteArray targetName = TargetNameOf(NameOf(newFile));
            struct stat st {};
            if (targetName.isEmpty() || ::lstat(newFile.constData(), &st) != 0 ||
                !S_ISREG(st.st_mode))
                continue; // in its place already
            const QByteArray target = Join(ParentOf(newFile), targetName);
            if (::rename(newFile.constData(), target.constData()) != 0)
                ::unlink(newFile.constData());
        }
        ::unlink(note.constData());
    }
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QByteArray encoded = FileNameBytes(name);
        if (TargetNameOf(encoded).isEmpty())
            continue;
        const QByteArray path = Join(native, encoded);
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(path.constData());
    }
}

} // namespace zel
