#include "ui/dialogs/songfiles.h"

#include "base/helpers.h"
#include "base/messages.h"
#include "base/pendingwrites.h"
#include "base/posixfile.h"
#include "desktop/shellops.h"

#include <QDir>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace zel {

namespace {

using posix::Native;

void MoveFailed(QWidget* owner)
{
    MsgBox(QStringLiteral("Error Moving"), MsgButtons::Ok, QStringLiteral("Sorry,"), MsgIcon::None,
           owner);
}

bool Stat(const QString& path, struct stat* st)
{
    return ::stat(Native(path).constData(), st) == 0;
}

// Whether both paths name one folder: the same disk and the same file number, which also
// sees through links and other spellings of one path.
bool SameFolder(const QString& a, const QString& b)
{
    struct stat first {};
    struct stat second {};
    return Stat(a, &first) && Stat(b, &second) && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace

QString NewNameProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("The new name is empty.");
    if (name == QStringLiteral(".") || name == QStringLiteral(".."))
        return QLatin1Char('"') + name + QStringLiteral("\" is not a file name.");
    if (name.contains(QLatin1Char('/')))
        return QStringLiteral("A file name cannot hold \"/\": the song would leave its folder.");
    if (name.contains(QChar(0)))
        return QStringLiteral("A file name cannot hold a zero character.");
    return QString();
}

RenameOutcome RenameSong(const QString& folder, const QString& oldName, const QString& newName,
                         QWidget* owner)
{
    if (const QString problem = NewNameProblem(newName); !problem.isEmpty()) {
        MsgBox(QStringLiteral("Cannot rename \"") + oldName + QStringLiteral("\": ") + problem,
               MsgButtons::Ok, QStringLiteral("Rename Error"), MsgIcon::Exclamation, owner);
        return RenameOutcome::Refused;
    }
    const QString oldPath = SongPath(folder, oldName);
    const QString newPath = SongPath(folder, newName);
    if (newPath == oldPath)
        return RenameOutcome::Unchanged;
    return ShellRenameFile(oldPath, newPath, owner) ? RenameOutcome::Renamed
                                                    : RenameOutcome::Failed;
}

MoveOutcome MoveSong(const QString& folder, const QString& name, QWidget* owner)
{
    // Without a song the source would be the folder itself.
    if (name.isEmpty())
        return MoveOutcome::NothingToMove;
    const QString picked = BrowseForFolder(owner, QStringLiteral("Select Folder"), folder);
    // A cancelled picker gives no folder: the song must not go to the root instead.
    if (picked.isEmpty())
        return MoveOutcome::Cancelled;
    const QString target = QDir::cleanPath(picked);
    if (MsgBox(
            QStringLiteral("Move ") + name + QStringLiteral(" To ") + target + QStringLiteral("?"),
            MsgButtons::YesNo, QStringLiteral("Mp3 Mover"), MsgIcon::None, owner) != MsgResult::Yes)
        return MoveOutcome::Declined;

    const QString source = SongPath(folder, name);
    const QString destination = SongPath(target, name);
    struct stat song {};
    if (SameFolder(folder, target) || !Stat(source, &song)) {
        MoveFailed(owner);
        return MoveOutcome::Failed;
    }
    // The copy service leaves nothing behind when it fails, and a file that was there
    // before (the user declined to replace it) is not the move's to remove.
    struct stat copy {};
    if (!ShellCopyFile(source, destination, owner) ||
        ::lstat(Native(destination).constData(), &copy) != 0 || !S_ISREG(copy.st_mode) ||
        copy.st_size != song.st_size) {
        MoveFailed(owner);
        return MoveOutcome::Failed;
    }
    // An empty copy proves nothing of the song, however complete: it goes, the song stays.
    // It is the copy just put in place, not a file the target held before. Should it not go
    // (the target folder lost its rights meanwhile), an empty file is left and nothing lost.
    if (copy.st_size == 0) {
        ::unlink(Native(destination).constData());
        MoveFailed(owner);
        return MoveOutcome::Failed;
    }
    if (::unlink(Native(source).constData()) != 0) {
        const int error = errno;
        MsgBox(name + QStringLiteral(": copied, but the original could not be removed (") +
                   posix::ReasonText(error) + QStringLiteral(") It is now in both ") + folder +
                   QStringLiteral(" and ") + target + QLatin1Char('.'),
               MsgButtons::Ok, QStringLiteral("Sorry,"), MsgIcon::Exclamation, owner);
        return MoveOutcome::CopiedNotRemoved;
    }
    // Gone on disk too, so that a power cut leaves the song in one place, not in both.
    SyncFolder(Native(folder));
    return MoveOutcome::Moved;
}

} // namespace zel
