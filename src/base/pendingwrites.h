#pragma once

// Writes of a user's file that a killed process must never leave half done. Before a
// write changes a file in place, the bytes it is about to overwrite go into a record in
// the data folder ("Unfinished Writes"), on disk before the first byte of the file
// changes, as a database's rollback journal; a file a write creates beside its target is
// noted there before it exists. The record is cleared, on disk too, once the write is
// complete. The next start of either program, and every write, plays back or removes what
// a killed process left: the file is then as it was before the cut-off write, and no
// temporary file stays. Records are a few reused slots, each locked by the process whose write it
// holds, so that a running write is never touched; looking costs one read of a small folder,
// whatever the size of the music collection.

#include "base/posixfile.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace zel {

// Bytes of a file at their offset.
struct BytesAt {
    qint64 offset = 0;
    QByteArray bytes;
};

// One write's record, held (and locked) while the write runs; cleared by Finish, or by
// the destructor when the write was given up and the file is as it was.
class PendingWrite {
public:
    PendingWrite() = default;
    ~PendingWrite();
    PendingWrite(const PendingWrite&) = delete;
    PendingWrite& operator=(const PendingWrite&) = delete;

    // Notes the file a write is about to create beside its target (a new file that takes
    // the target's place, a copy), to be removed should the process die before it is in
    // place. Returns 0 or an errno value.
    int NoteLeftover(const QByteArray& path);

    // Notes what the open file `fd` (named `path`) holds where a write in place is about
    // to change it: its length and the old bytes of every range to be written. The record
    // is on disk when this returns 0; else an errno value, and nothing may be written.
    int NoteRollback(const QByteArray& path, int fd, qint64 size, const std::vector<BytesAt>& old);

    // As NoteRollback, for a write that changes the whole file: its bytes are copied into
    // the record from the file itself, piece by piece.
    int NoteRollbackOfFile(const QByteArray& path, int fd, qint64 size);

    // Puts the noted bytes back into the file and its length as it was, as the next start
    // would: for a write that failed part-way. Returns 0 or an errno value; on a failure
    // the record stays for the next start.
    int RollBack();

    // The write is complete and its file synced (or a noted leftover is gone or in its
    // place): the record is cleared. Returns 0 or an errno value (the write stands).
    int Finish();

private:
    int Begin();
    // The record of a rollback: the file by its device and inode, its size and the pieces
    // of old bytes that follow (from `old`, or the whole file's own when it is nullptr).
    int NoteRollbackRecord(const QByteArray& path, int fd, qint64 size, quint64 pieces,
                           const std::vector<BytesAt>* old);
    int Seal(QByteArray head, const std::vector<BytesAt>* old, int fd, qint64 size);
    void Clear();

    posix::UniqueFd fd_;
    bool created_ = false;  // the slot is new: its name reaches the disk with the record
    bool rollback_ = false; // the record holds old bytes, whose clearing must be on disk
};

// Plays back or removes every record a process that ended left (see above). Called at the
// start of both programs and before every write of a song.
void FinishPendingWrites();

// The folder of the records.
QString PendingWritesFolder();

// How many records of writes that have not ended are there, running or cut off: for
// tests, which expect none once the next start has run.
int UnfinishedWrites();

// Syncs a folder, so that a rename or removal in it survives a power cut. Returns 0 or an
// errno value.
int SyncFolder(const QByteArray& folder);

} // namespace zel
