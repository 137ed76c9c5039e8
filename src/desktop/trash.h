#pragma once

// The freedesktop.org trash (Trash specification 1.0), so that a deleted song can be put
// back from the desktop's own trash. Not part of the library's interface.

#include <QString>

#include <sys/types.h>

namespace zel {

// Which file a name stood for when it was looked up.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

struct TrashResult {
    int error = 0;        // 0, or the errno value of the step that failed
    bool noTrash = false; // no trash on the file's disk can take it
    bool changed = false; // the name no longer stands for the file it was asked about
    QString trashedPath;  // where the file now lies, on success
    QString infoPath;     // its .trashinfo file, on success
};

// Moves the file (or a link, or a folder) into the trash of its own disk: the home trash
// "$XDG_DATA_HOME/Trash" when the file lies on the same disk, else "$topdir/.Trash/$uid" or
// "$topdir/.Trash-$uid" of the file's mount. The file is only ever renamed, never copied,
// so on failure it stays where it was. With `expected` given, a name that has come to stand
// for another file in the meantime is left alone (error ESTALE, `changed`).
TrashResult MoveToTrash(const QString& path, const FileIdentity* expected = nullptr);

} // namespace zel
