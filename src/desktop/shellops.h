#pragma once

#include <QString>

class QWidget;

namespace zel {

// The desktop's number for the folder behind the desktop.
inline constexpr int DesktopFolder = 16;

// Copies the file's bytes to the target path. A copy that takes longer than about half a
// second shows a progress window that can cancel it. An existing target is replaced only
// after the user agrees; on No it stays untouched. Errors (no rights, disk full, a missing
// source) show a box naming the file. The copy is written beside the target and put in
// place only when complete and flushed to disk, so a failed or cancelled copy leaves
// neither a partial file nor a damaged old target. Returns whether the copy completed:
// the target then has the source's exact bytes.
bool ShellCopyFile(const QString& source, const QString& target, QWidget* owner = nullptr);

// Asks the user to confirm (Yes/No, naming the file), then moves the file to the
// desktop's trash, from where it can be put back. When no trash can take it, a box says
// so and the file stays; it is never deleted for good. Returns whether the file went to
// the trash.
bool ShellDeleteFile(const QString& path, QWidget* owner = nullptr);

// Renames (or moves within one disk) without ever replacing an existing file, even one
// that appears at the same moment. A change of letter case alone renames, also on disks
// that ignore letter case. An existing new name, a missing file or missing rights show a
// box naming the file. Renaming a path to itself does nothing and succeeds. Returns
// whether the file now has the new name.
bool ShellRenameFile(const QString& oldPath, const QString& newPath, QWidget* owner = nullptr);

// The folder picker: modal to the owner, titled `title`, opened on the start folder (or
// its default place when that does not exist). Returns the chosen folder, or "" when the
// user cancels.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& startFolder);

// The path of a special folder by the desktop's number for it; "" for a number this
// system does not know and for a folder that does not exist. Only DesktopFolder is known.
QString SpecialFolderPath(QWidget* owner, int folder);

// SpecialFolderPath(owner, DesktopFolder).
QString DesktopFolderPath(QWidget* owner);

} // namespace zel
