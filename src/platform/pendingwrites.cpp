/*
 * Keeps a small record on disk while a file is being written, so that an interrupted write leaves
 * either a stray file that can be removed or old bytes that can be put back. A note method calls
 * Begin to create and lock a record and then fills it; the caller changes its file after that and
 * ends with Finish or RollBack. The lock held through fd_ tells a sweep that the write still runs.
 * RollBack and FinishPendingWrites both go through Play, which checks a record's length, end mark
 * and checksum before acting, and answers whether the record may go or must stay.
 */
#include "platform/pendingwrites.h"

#include "platform/datapaths.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {

namespace {

// A record: the magic, its kind, the file's path; for a rollback the file's device, inode
// and length and the old bytes by range; then an end mark and a checksum of all before
// it. A record without a whole end was cut off while it was written, before its write
// changed anything, and is simply removed.
constexpr char Magic[] = "ZELPW01\n";
// Given apart from the array, whose size also counts a terminating zero that must not reach the
// record.
constexpr qsizetype MagicLength = 8;
constexpr char EndMark[] = "END\n";
constexpr qsizetype EndLength = 4;
constexpr char RecordEnd[] = ".pending";
constexpr char Leftover = 'L';
constexpr char Rollback = 'R';
constexpr qint64 CopyChunk = qint64(1) << 20;

// The sum depends on the order of the bytes but not on how they are split over calls to Add, so
// Seal can feed a record piece by piece and Play can sum it in one go.
class Checksum {
public:
    void Add(const char* data, qint64 length)
    {
        for (qint64 i = 0; i < length; ++i) {
            // Without the cast a byte above 127 could be sign-extended where char is signed, and
            // would change the upper bits too.
            value_ ^= quint8(data[i]);
            value_ *= 0x100000001b3ULL;
        }
    }
    quint64 Value() const { return value_; }

private:
    quint64 value_ = 0xcbf29ce484222325ULL;
};

// Copies the number in the machine's own byte order; Reader::Number copies it back the same way.
void PutNumber(QByteArray& out, quint64 value)
{
    char bytes[8];
    std::memcpy(bytes, &value, 8);
    out.append(bytes, 8);
}

// Reads the record's fields in order; any read past its end fails them all.
class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : bytes_(bytes)
    {}
    bool Ok() const { return ok_; }
    // Gives 0 after a failed read, which is also a valid value, so callers ask Ok before they use
    // the result.
    quint64 Number()
    {
        quint64 value = 0;
        // Take has already moved at_ past the field, so the field starts 8 bytes back.
        if (Take(8))
            std::memcpy(&value, bytes_.constData() + at_ - 8, 8);
        return value;
    }
    QByteArray Bytes(quint64 length)
    {
        return Take(length) ? bytes_.mid(at_ - qsizetype(length), qsizetype(length)) : QByteArray();
    }
    qsizetype At() const { return at_; }

private:
    bool Take(quint64 length)
    {
        // The length is compared with what is left rather than added to at_, so a huge value
        // cannot overflow. With 20 bytes and at_ at 12, a length of 8 passes and 9 fails; ok_ then
        // stays false.
        if (!ok_ || length > quint64(bytes_.size() - at_)) {
            ok_ = false;
            return false;
        }
        at_ += qsizetype(length);
        return true;
    }

    // A reference, not a copy: the array must outlive the reader.
    const QByteArray& bytes_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

QByteArray ParentOf(const QByteArray& path)
{
    // "a.mp3" gives ".", "/a.mp3" gives "/" and "/m/a.mp3" gives "/m".
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

// The names a write gives the files it creates beside its target: ".NAME.XXXXXX.new" for
// a file written anew, ".zelcopy-..." for a copy. A record can remove nothing else.
bool IsLeftoverName(const QByteArray& name)
{
    return name.startsWith(".zelcopy-") || (name.startsWith('.') && name.endsWith(".new"));
}

// Reads by offset from the start, so it does not matter that the descriptor's own position stands
// at the end of a record just written. Returns 0 or an errno value.
int ReadAll(int fd, QByteArray& out)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    out.resize(qsizetype(st.st_size));
    qint64 done = 0;
    while (done < out.size()) {
        const ssize_t got = ::pread(fd, out.data() + done, size_t(out.size() - done), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        // The file became shorter after fstat; the truncate below cuts off the part of the buffer
        // that was not filled.
        if (got == 0)
            break;
        done += got;
    }
    out.truncate(qsizetype(done));
    return 0;
}

int WriteAt(int fd, qint64 offset, const char* data, qint64 length)
{
    while (length > 0) {
        const ssize_t put = ::pwrite(fd, data, size_t(length), off_t(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        // A write that moves nothing would repeat forever, so it counts as a full disk.
        if (put == 0)
            return ENOSPC;
        data += put;
        offset += put;
        length -= put;
    }
    return 0;
}

// Done means the record has no further use, whether it was carried out or does not apply; Keep
// means a later try may succeed, so the record has to stay.
enum class Played { Done, Keep };

// Puts a rollback's bytes back into its file, when that still is the file they came
// from.
Played PlayRollback(Reader& reader, const QByteArray& path)
{
    // The fields must be read in the order in which the rollback methods and Seal write them. Play
    // has already taken the path.
    const quint64 device = reader.Number();
    const quint64 inode = reader.Number();
    const quint64 size = reader.Number();
    const quint64 count = reader.Number();
    std::vector<OldBytes> ranges;
    for (quint64 i = 0; i < count && reader.Ok(); ++i) {
        const qint64 offset = qint64(reader.Number());
        ranges.push_back({offset, reader.Bytes(reader.Number())});
    }
    if (!reader.Ok())
        return Played::Done;
    posix::UniqueFd fd;
    do {
        fd.Reset(::open(path.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    } while (!fd.IsOpen() && errno == EINTR);
    if (!fd.IsOpen()) {
        // A song that is gone from a folder that is there needs nothing more; a folder
        // that is away (a disk not plugged in) may come back with the song.
        struct stat folder {};
        if ((errno == ENOENT || errno == ENOTDIR) &&
            ::stat(ParentOf(path).constData(), &folder) == 0)
            return Played::Done;
        return Played::Keep;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        return Played::Keep;
    // Another file has the name now: the bytes are not its own.
    if (!S_ISREG(st.st_mode) || quint64(st.st_dev) != device || quint64(st.st_ino) != inode)
        return Played::Done;
    // Putting the same bytes at the same offsets twice changes nothing more, so a replay that
    // stopped halfway can start again from the first range.
    for (const OldBytes& range : ranges) {
        if (WriteAt(fd.Get(), range.offset, range.bytes.constData(), range.bytes.size()) != 0)
            return Played::Keep;
    }
    // Cuts off what the write appended: a file of 1000 bytes that grew to 1200 loses bytes 1000 to
    // 1199. The sync must succeed before Done is returned, because the callers then remove the
    // record that holds the old bytes.
    if (::ftruncate(fd.Get(), off_t(size)) != 0 || ::fdatasync(fd.Get()) != 0)
        return Played::Keep;
    return Played::Done;
}

Played Play(const QByteArray& record)
{
    const qsizetype tail = EndLength + 8;
    // The smallest record that passes has 8 + 1 + 8 + 12 = 29 bytes: magic, kind, path length and
    // tail. This bound also keeps the offsets below from going negative.
    if (record.size() < MagicLength + 1 + 8 + tail || !record.startsWith(Magic) ||
        record.mid(record.size() - tail, EndLength) != EndMark)
        return Played::Done;
    Checksum sum;
    sum.Add(record.constData(), record.size() - 8);
    quint64 stored = 0;
    std::memcpy(&stored, record.constData() + record.size() - 8, 8);
    if (stored != sum.Value())
        return Played::Done;
    // For a leftover at "/m/.a.new", a path of 9 bytes, the record has 38 bytes and the body is
    // the 17 from offset 9: the path's length and the path.
    const QByteArray body = record.mid(MagicLength + 1, record.size() - MagicLength - 1 - tail);
    Reader reader(body);
    const QByteArray path = reader.Bytes(reader.Number());
    if (!reader.Ok() || path.isEmpty())
        return Played::Done;
    if (record[MagicLength] == Rollback)
        return PlayRollback(reader, path);
    if (record[MagicLength] == Leftover) {
        struct stat st {};
        // lstat does not follow links, so a symbolic link or a folder with such a name stays.
        if (IsLeftoverName(path.mid(path.lastIndexOf('/') + 1)) &&
            ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(path.constData());
    }
    return Played::Done;
}

QByteArray Folder()
{
    return posix::Native(PendingWritesFolder());
}

} // namespace

QString PendingWritesFolder()
{
    return DataFolder() + QStringLiteral("/Unfinished Writes");
}

// Makes names added to or removed from the folder last through a power cut, which syncing a file's
// content alone does not promise. Returns 0 or an errno value.
int SyncFolder(const QByteArray& folder)
{
    posix::UniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen())
        return errno;
    return ::fsync(fd.Get()) == 0 ? 0 : errno;
}

// A record still open here is removed without putting any bytes back, so a caller whose write
// failed has to call RollBack first.
PendingWrite::~PendingWrite()
{
    Drop(false);
}

// On success an empty, locked record exists and fd_ and path_ name it. An object holds one record
// at a time: a second call before the first record is ended gets EBUSY.
int PendingWrite::Begin()
{
    if (fd_.IsOpen())
        return EBUSY;
    const QByteArray folder = Folder();
    if (const int error = posix::MakeFolders(folder); error != 0)
        return error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray path = folder + '/' +
                                QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
                                RecordEnd;
        // O_EXCL makes a name already in use fail with EEXIST instead of opening another write's
        // record; the loop then draws a new name.
        fd_.Reset(
            ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd_.IsOpen()) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        struct stat st {};
        // A sweep of another process may take the empty record between its making and its
        // lock; it is then gone, and another one is made.
        if (::flock(fd_.Get(), LOCK_EX) != 0 || ::fstat(fd_.Get(), &st) != 0 || st.st_nlink == 0) {
            fd_.Reset();
            continue;
        }
        path_ = path;
        // The rollback methods set this after Begin, since a value set earlier would be lost here.
        rollback_ = false;
        return 0;
    }
    return EEXIST;
}

// Writes the head, the count, the ranges and the end. With ranges given, their bytes come from
// memory; with none, count is 0 or 1 and the single range from "from" to "size" is copied out of
// fd.
int PendingWrite::Seal(const QByteArray& head, qint64 count, int fd, qint64 from, qint64 size,
                       const std::vector<OldBytes>* ranges)
{
    Checksum sum;
    // What is written before the end mark goes through here, so that the sum covers exactly those
    // bytes.
    const auto put = [&](const char* data, qint64 length) {
        sum.Add(data, length);
        return posix::WriteAll(fd_.Get(), data, length);
    };
    QByteArray bytes = head;
    PutNumber(bytes, quint64(count));
    if (const int error = put(bytes.constData(), bytes.size()); error != 0)
        return error;
    if (ranges) {
        for (const OldBytes& range : *ranges) {
            QByteArray place;
            PutNumber(place, quint64(range.offset));
            PutNumber(place, quint64(range.bytes.size()));
            if (int error = put(place.constData(), place.size());
                error != 0 || (error = put(range.bytes.constData(), range.bytes.size())) != 0)
                return error;
        }
    } else if (count > 0) {
        QByteArray place;
        PutNumber(place, quint64(from));
        PutNumber(place, quint64(size - from));
        if (const int error = put(place.constData(), place.size()); error != 0)
            return error;
        // The old tail is copied in chunks to bound the memory used: with from at 500000 and size
        // at 3000000, two reads of up to 1048576 bytes and one of 402848 cover it if none falls
        // short.
        QByteArray buffer(qsizetype(qMin(CopyChunk, qMax<qint64>(size - from, 1))),
                          Qt::Uninitialized);
        for (qint64 at = from; at < size;) {
            const qint64 length = qMin<qint64>(buffer.size(), size - at);
            const ssize_t got = ::pread(fd, buffer.data(), size_t(length), off_t(at));
            if (got < 0 && errno == EINTR)
                continue;
            // The range's length is already in the record, so a file that ends early cannot be
            // recorded truthfully and the note fails.
            if (got <= 0)
                return got < 0 ? errno : EIO;
            if (const int error = put(buffer.constData(), got); error != 0)
                return error;
            at += got;
        }
    }
    QByteArray end(EndMark, EndLength);
    // The end mark is summed but the checksum itself is not, matching Play, which sums all but the
    // last 8 bytes.
    sum.Add(end.constData(), end.size());
    PutNumber(end, sum.Value());
    if (const int error = posix::WriteAll(fd_.Get(), end.constData(), end.size()); error != 0)
        return error;
    // On disk, name and all, before the file's first byte changes.
    if (::fdatasync(fd_.Get()) != 0)
        return errno;
    return SyncFolder(Folder());
}

int PendingWrite::NoteLeftover(const QByteArray& path)
{
    if (const int error = Begin(); error != 0)
        return error;
    QByteArray record(Magic, MagicLength);
    record += Leftover;
    PutNumber(record, quint64(path.size()));
    record += path;
    QByteArray end(EndMark, EndLength);
    Checksum sum;
    sum.Add(record.constData(), record.size());
    sum.Add(end.constData(), end.size());
    PutNumber(end, sum.Value());
    record += end;
    // No sync: a leftover that outlives a power cut costs room, never a song.
    const int error = posix::WriteAll(fd_.Get(), record.constData(), record.size());
    // Removes the partial record and leaves the object ready for another Begin.
    if (error != 0)
        Drop(false);
    return error;
}

// Must be called before the file changes: ranges hold the old bytes and size the old length.
// Device and inode come from the open descriptor, so they belong to the file being written even if
// the path is renamed meanwhile.
int PendingWrite::NoteRollback(const QByteArray& path, int fd, qint64 size,
                               const std::vector<OldBytes>& ranges)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    if (const int error = Begin(); error != 0)
        return error;
    QByteArray head(Magic, MagicLength);
    head += Rollback;
    PutNumber(head, quint64(path.size()));
    head += path;
    PutNumber(head, quint64(st.st_dev));
    PutNumber(head, quint64(st.st_ino));
    PutNumber(head, quint64(size));
    rollback_ = true;
    const int error = Seal(head, qint64(ranges.size()), fd, 0, size, &ranges);
    if (error != 0)
        Drop(false);
    return error;
}

// For a write that changes the file from one offset on: Seal copies the old tail from fd, so the
// caller need not hold it in memory. The head must keep the same layout as in NoteRollback, as
// PlayRollback reads both.
int PendingWrite::NoteRollbackFrom(const QByteArray& path, int fd, qint64 size, qint64 from)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    if (const int error = Begin(); error != 0)
        return error;
    QByteArray head(Magic, MagicLength);
    head += Rollback;
    PutNumber(head, quint64(path.size()));
    head += path;
    PutNumber(head, quint64(st.st_dev));
    PutNumber(head, quint64(st.st_ino));
    PutNumber(head, quint64(size));
    rollback_ = true;
    // When from is at or past the old end, no old bytes are at stake, and setting the length back
    // to size is enough to undo an append.
    const int error = Seal(head, from < size ? 1 : 0, fd, from, size, nullptr);
    if (error != 0)
        Drop(false);
    return error;
}

// Reads the record back from disk and plays it, the same path a later start takes. Without an open
// record there is nothing to undo and the result is 0.
int PendingWrite::RollBack()
{
    if (!fd_.IsOpen())
        return 0;
    QByteArray record;
    if (const int error = ReadAll(fd_.Get(), record); error != 0)
        return error;
    if (Play(record) == Played::Keep) {
        // Kept for the next start, which tries again.
        fd_.Reset();
        path_.clear();
        return EIO;
    }
    // Synced, because a record that came back after a power cut would be played again over later
    // changes to the same file.
    Drop(true);
    return 0;
}

int PendingWrite::Finish()
{
    if (!fd_.IsOpen())
        return 0;
    const QByteArray path = path_;
    fd_.Reset();
    path_.clear();
    if (::unlink(path.constData()) != 0)
        return errno;
    // Gone on disk too: a rollback that came back after a power cut would undo the write.
    return rollback_ ? SyncFolder(Folder()) : 0;
}

// The name goes while the lock is still held, so no sweep can play a record that is being dropped.
void PendingWrite::Drop(bool durable)
{
    if (!fd_.IsOpen())
        return;
    ::unlink(path_.constData());
    fd_.Reset();
    path_.clear();
    if (durable)
        SyncFolder(Folder());
}

void FinishPendingWrites()
{
    const QByteArray folder = Folder();
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.constData()), &::closedir);
    if (!dir)
        return;
    bool removed = false;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (!name.endsWith(RecordEnd))
            continue;
        const QByteArray path = folder + '/' + name;
        // O_NOFOLLOW refuses a symbolic link in a record's place, and O_NONBLOCK keeps special
        // files from holding up the open.
        posix::UniqueFd fd(::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat st {};
        // A record whose write still runs is locked by its process.
        if (!fd.IsOpen() || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 ||
            ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink == 0)
            continue;
        QByteArray record;
        // The record stays for a later sweep; leaving this turn of the loop closes the descriptor
        // and with it releases the lock.
        if (ReadAll(fd.Get(), record) != 0 || Play(record) == Played::Keep)
            continue;
        ::unlink(path.constData());
        removed = true;
    }
    // One sync after the loop covers all the removals.
    if (removed)
        SyncFolder(folder);
}

} // namespace zel
