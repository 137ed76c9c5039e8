#pragma once

#include "base/pendingwrites.h"
#include "base/posixfile.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace zel {

// Replaces the file's whole content in one step: the bytes go to a new hidden file beside
// it, which takes the old one's place only once every byte is on disk. On any failure the
// old file stays as it was and no stray file is left. A file that may not be written, or
// that is no regular file (a pipe, a device), is left alone. A symbolic link keeps
// pointing where it did: the file it leads to is replaced. Never creates a folder.
bool ReplaceFile(const QString& path, const QByteArray& bytes);

// A file's new content written piece by piece, as a song is written anew behind a larger
// tag: it goes into a new hidden file beside the file, which takes the file's place on
// Commit, once every byte is on disk, and the folder is synced. Ended any other way, it is
// removed and the file stays as it was; a process killed meanwhile leaves a note that the
// next start removes it by (see PendingWrite). The rules of ReplaceFile hold; the name is
// used byte for byte. The file replaced is the one open as `source`: the name must lead
// to it (same device and inode) when the new file is made and again just before it takes
// the name, so a file swapped in meanwhile, a link among them, is never replaced. The new
// file gets the old one's owner, group, mode and extended attributes (ACLs among them).
class FileRewrite {
public:
    FileRewrite(const QString& path, int source);
    ~FileRewrite();
    FileRewrite(const FileRewrite&) = delete;
    FileRewrite& operator=(const FileRewrite&) = delete;

    // Open's answer when the file cannot stay the user's file through a new one: it has
    // other names (hard links), its owner, group or attributes cannot be given to a new
    // file by this process, or its folder takes no new file. It is then to be written in
    // place.
    static constexpr int InPlace = -1;
    // Open's and Commit's answer when the name no longer leads to the source.
    static constexpr int Swapped = ESTALE;

    // Each returns 0, InPlace or an errno value.
    int Open();
    int Write(const char* data, qint64 size);
    int Commit();

private:
    int KeepOwnerAndAttributes(const struct stat& old);

    QByteArray target_;
    QByteArray newFile_;
    int source_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    posix::UniqueFd fd_;
    PendingWrite pending_;
};

// Replaces several files that belong together (path, bytes) as one step that a killed
// process cannot split: every new file is written in full first, then a commit note in
// the first file's folder names them, and only then do they take the old ones' places.
// When any of them cannot be written, every file stays as it was. A process killed among
// the replacements leaves the note behind, and FinishReplacing completes its work.
bool ReplaceFiles(const std::vector<std::pair<QString, QByteArray>>& files);

// Puts the folder in order after a process was killed while it replaced files there: a
// group whose note was written takes the places of its old files, and new files written
// for a replacement that never committed are removed. Readers of files written with
// ReplaceFiles call it first; ReplaceFiles does too. (New files beside a linked target in
// another folder are that folder's; only the given folder is cleaned.)
void FinishReplacing(const QString& folder);

// For tests of what a killed process leaves: called between the steps of ReplaceFiles
// with the number of the step about to run (1, 2, ...), so that a child process can end
// itself there. nullptr, as it is outside tests, calls nothing.
using ReplaceStepProbe = void (*)(int step);
void SetReplaceStepProbe(ReplaceStepProbe probe);

} // namespace zel
