#pragma once

// Internal to the metadata library: not part of its interface, open to its tests.

#include "base/error.h"
#include "base/posixfile.h"

#include <QString>

#include <vector>

namespace zel {

// Every byte the metadata readers and writers take from or write into a music file goes
// through this class (a song written anew behind a grown ID3v2 tag is a new file, which
// FileRewrite puts in its place). It looks the path up once, opens only a regular file,
// never waits on a pipe or device that took the file's place in the meantime, and closes
// the file in its destructor on every path.
class MusicFile {
public:
    enum class Access { Read, ReadWrite };
    enum class OpenResult {
        Opened,
        NotPresent, // the path could not be looked up or names no regular file, which
                    // was therefore not opened
        Failed,     // a regular file that could not be opened
    };

    MusicFile() = default;
    ~MusicFile();
    MusicFile(const MusicFile&) = delete;
    MusicFile& operator=(const MusicFile&) = delete;

    // Takes the file's type and length from the path, then opens it. For reading, the
    // length is the one the look-up saw, which saves a call per file on the readers' hot
    // path; for writing it is taken again from the open file, which must be the file the
    // look-up found (a link swapped in between is refused: Failed, ESTALE).
    OpenResult Open(const QString& path, Access access);

    // The system's error code of the last Open that did not open: EINVAL for a file that
    // is not regular.
    int Error() const { return error_; }

    bool IsOpen() const { return fd_.IsOpen(); }
    qint64 Size() const { return size_; }

    // Reads up to `length` bytes at `offset`; fewer only at the end of the file. Returns
    // the count read, or -1 on a read error.
    qint64 ReadAt(qint64 offset, char* data, qint64 length);

    // Writes all `length` bytes at `offset`; false when any of them was not written.
    bool WriteAt(qint64 offset, const char* data, qint64 length);

    // Cuts or extends the file to `length` bytes.
    bool Truncate(qint64 length);

    // Puts the file's written bytes on disk; false when that failed (errno tells why).
    bool Sync();

    // The open file's descriptor, for the writers that journal or copy it.
    int Descriptor() const { return fd_.Get(); }

private:
    void Close();

    posix::UniqueFd fd_;
    qint64 size_ = 0;
    int error_ = 0;
};

// The error the readers report for a failed open or read, in the program's numbering.
Error FileAccessError(int code);

// What MusicFile did while a ScopedFileAccessLog was in place, so that tests can prove
// which bytes a reader touched and that it closed what it opened.
struct FileAccessLog {
    struct Range {
        qint64 offset = 0;
        qint64 length = 0; // the count asked for

        bool operator==(const Range&) const = default;
    };

    int opens = 0; // successful opens
    int closes = 0;
    std::vector<Range> reads;
    std::vector<Range> writes;

    qint64 BytesRead() const;
};

class ScopedFileAccessLog {
public:
    explicit ScopedFileAccessLog(FileAccessLog& log);
    ~ScopedFileAccessLog();
    ScopedFileAccessLog(const ScopedFileAccessLog&) = delete;
    ScopedFileAccessLog& operator=(const ScopedFileAccessLog&) = delete;

private:
    FileAccessLog* previous_;
};

} // namespace zel
