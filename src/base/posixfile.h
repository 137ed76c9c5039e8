#pragma once

// Small POSIX building blocks for the code that works on files below Qt's level: the
// shell operations, the trash, the metadata readers, the instance lock.

#include "base/filenames.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zel::posix {

// Owns a file descriptor and closes it on every path.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : fd_(fd)
    {}
    ~UniqueFd() { Reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Closes now and returns 0 or the errno of close(); a file system may report a
    // failed write only here.
    int Close();
    // Closes the descriptor held so far and takes on `fd`.
    void Reset(int fd = -1);

private:
    int fd_ = -1;
};

// The path as the system spells it, byte for byte (see FileNameBytes).
inline QByteArray Native(const QString& path)
{
    return FileNameBytes(path);
}

// Renames `from` to `to` and never replaces an existing `to`, also when another program
// creates it in the meantime. Returns 0 or an errno value. Where the file system cannot
// promise that (no no-replace rename and no hard links), gives ENOTSUP and leaves both
// names alone.
int RenameNoReplace(const QByteArray& from, const QByteArray& to);

// Creates the folder and any missing parents, each new one readable by the owner only.
// Returns 0 or an errno value; an existing folder is fine.
int MakeFolders(const QByteArray& path);

// Writes all of the bytes, retrying short writes. Returns 0 or an errno value.
int WriteAll(int fd, const char* data, qint64 size);

// The whole content of a regular file; nothing for a pipe, a device, a folder or any
// other kind of file, which is never read (and never waited on, also when it takes the
// file's place between the look-up and the open), and nothing on a failure.
std::optional<QByteArray> ReadRegularFile(const QString& path);

// Gives the file `to` the extended attributes of `from` (ACLs among them), and only
// those: one the new file got from its folder's default ACL goes. Returns 0 or an errno
// value; a file system without attributes has none to copy.
int CopyExtendedAttributes(int from, int to);

// The reason of an errno value, as the error boxes show it.
QString ReasonText(int error);

} // namespace zel::posix
