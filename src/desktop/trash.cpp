#include "desktop/trash.h"

#include "base/filenames.h"
#include "base/helpers.h"
#include "base/posixfile.h"

#include <QDateTime>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {

namespace {

using posix::Native;

// The folder part of a native path: "/a/b" → "/a", "/a" → "/".
QByteArray ParentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// The device of the path or, where it does not exist yet, of its nearest existing folder:
// that is the disk a home trash still to be made will be on.
bool DeviceOf(QByteArray path, dev_t* device)
{
    for (;;) {
        struct stat st {};
        if (::stat(path.constData(), &st) == 0) {
            *device = st.st_dev;
            return true;
        }
        if (path == "/" || path.isEmpty())
            return false;
        path = ParentOf(path);
    }
}

// The mount point of the disk that holds the folder: its highest ancestor on the same
// device.
QByteArray TopFolderOf(const QByteArray& folder, dev_t device)
{
    QByteArray top = folder;
    while (top != "/") {
        const QByteArray parent = ParentOf(top);
        struct stat st {};
        if (::stat(parent.constData(), &st) != 0 || st.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

// A trash folder of our own: a real folder (no link), owned by us.
bool IsOwnFolder(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// The trash that a file in `folder` (on `device`) goes to; "" when there is none.
QByteArray TrashFolderOf(const QByteArray& folder, dev_t device, int* error)
{
    const QByteArray home =
        Native(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + "/Trash";
    dev_t homeDevice = 0;
    if (home.startsWith('/') && DeviceOf(home, &homeDevice) && homeDevice == device) {
        // The data folder may not exist yet on a fresh account; the trash cannot be made
        // without it.
        *error = posix::MakeFolders(home);
        return *error == 0 ? home : QByteArray();
    }

    const QByteArray top = TopFolderOf(folder, device);
    const QByteArray base = top == "/" ? QByteArray() : top;
    const QByteArray uid = QByteArray::number(::getuid());

    // An administrator's shared trash: it must be a real folder with the sticky bit, or
    // any user could take out or plant files of others.
    const QByteArray shared = base + "/.Trash";
    struct stat st {};
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QByteArray mine = shared + '/' + uid;
        if ((::mkdir(mine.constData(), 0700) == 0 || errno == EEXIST) && IsOwnFolder(mine))
            return mine;
    }
    const QByteArray own = base + "/.Trash-" + uid;
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST) {
        *error = errno;
        return QByteArray();
    }
    if (!IsOwnFolder(own)) {
        *error = EACCES;
        return QByteArray();
    }
    return own;
}

// "name", then "name.2", "name.3"… with the number before the extension, so that the
// trash shows the song still as a song.
QByteArray NumberedName(const QByteArray& name, int number)
{
    if (number <= 1)
        return name;
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray suffix = '.' + QByteArray::number(number);
    if (dot <= 0)
        return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

// The disk's top folder of a "$topdir/.Trash/$uid" or "$topdir/.Trash-$uid" trash; empty
// for the home trash.
QByteArray TopOfTrash(const QByteArray& trash)
{
    const QByteArray name = trash.mid(trash.lastIndexOf('/') + 1);
    QByteArray parent = ParentOf(trash);
    if (name.startsWith(".Trash-"))
        return parent;
    if (parent.endsWith("/.Trash") || parent == "/.Trash")
        return ParentOf(parent);
    return QByteArray();
}

QByteArray InfoText(const QByteArray& path)
{
    return "[Trash Info]\nPath=" + path.toPercentEncoding("/") + "\nDeletionDate=" +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8() +
           "\n";
}

} // namespace

TrashResult MoveToTrash(const QString& path, const FileIdentity* expected)
{
    TrashResult result;
    const QString absolute = AbsoluteFilePath(path);
    const QByteArray source = Native(absolute);
    struct stat st {};
    if (path.isEmpty() || ::lstat(source.constData(), &st) != 0) {
        result.error = path.isEmpty() ? ENOENT : errno;
        return result;
    }
    if (expected && (st.st_dev != expected->device || st.st_ino != expected->inode)) {
        result.error = ESTALE;
        result.changed = true;
        return result;
    }
    // The folder by its real path, so that the mount it lies on is found through links.
    QByteArray folder;
    if (const std::unique_ptr<char, decltype(&std::free)> real(
            ::realpath(Native(ParentFolder(absolute)).constData(), nullptr), &std::free);
        real)
        folder = real.get();
    const QByteArray name = Native(FileNameOf(absolute));
    if (folder.isEmpty() || name.isEmpty()) {
        result.error = ENOENT;
        return result;
    }

    int error = 0;
    const QByteArray trash = TrashFolderOf(folder, st.st_dev, &error);
    if (trash.isEmpty()) {
        result.error = error;
        result.noTrash = true;
        return result;
    }
    const QByteArray files = trash + "/files";
    const QByteArray infos = trash + "/info";
    for (const QByteArray& sub : {files, infos}) {
        if (::mkdir(sub.constData(), 0700) != 0 && errno != EEXIST) {
            result.error = errno;
            result.noTrash = true;
            return result;
        }
    }

    // In a trash of the disk's top folder the path is relative to that folder, as the
    // trash specification asks and the desktop writes it; the home trash takes it whole.
    const QByteArray absolutePath = (folder == "/" ? QByteArray() : folder) + '/' + name;
    QByteArray infoPath = absolutePath;
    if (const QByteArray top = TopOfTrash(trash); top == "/")
        infoPath = absolutePath.mid(1);
    else if (!top.isEmpty() && absolutePath.startsWith(top + '/'))
        infoPath = absolutePath.mid(top.size() + 1);
    const QByteArray text = InfoText(infoPath);
    // The information file comes first and is made exclusively: that claims the name in
    // the trash against any other program trashing a file of the same name.
    for (int number = 1; number < 100000; ++number) {
        const QByteArray trashedName = NumberedName(name, number);
        const QByteArray infoFile = infos + '/' + trashedName + ".trashinfo";
        posix::UniqueFd fd(
            ::open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!fd.IsOpen()) {
            if (errno == EEXIST)
                continue;
            result.error = errno;
            return result;
        }
        error = posix::WriteAll(fd.Get(), text.constData(), text.size());
        if (error == 0 && ::fsync(fd.Get()) != 0)
            error = errno;
        if (const int closed = fd.Close(); error == 0)
            error = closed;
        const QByteArray target = files + '/' + trashedName;
        if (error == 0)
            error = posix::RenameNoReplace(source, target);
        if (error != 0)
            ::unlink(infoFile.constData());
        if (error == EEXIST)
            continue; // a stray file without information holds the name
        if (error != 0) {
            result.error = error;
            // A trash folder mounted from elsewhere cannot take the file by a rename.
            result.noTrash = error == EXDEV;
            return result;
        }
        struct stat moved {};
        if (::lstat(target.constData(), &moved) != 0 || moved.st_ino != st.st_ino) {
            result.error = EIO;
            return result;
        }
        result.trashedPath = FileNameText(target);
        result.infoPath = FileNameText(infoFile);
        return result;
    }
    result.error = EEXIST;
    return result;
}

} // namespace zel
