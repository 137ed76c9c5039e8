#include "base/pendingwrites.h"

#include "base/datapaths.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {

namespace {

// A slot holds at most one record: the magic, the record's length, its kind and the file's
// path; for a rollback the file's device, inode and length and the old bytes by range;
// then an end mark and a checksum of all before it. A cleared slot has zeros for its
// magic. A record without its whole end was cut off while it was written, before its
// write changed anything, and counts as none. Slots are reused, so that a write costs no
// new name in the folder and no removal.
constexpr char Magic[] = "ZELPW02\n";
constexpr qsizetype MagicLength = 8;
constexpr qsizetype HeadLength = MagicLength + 8 + 1;
constexpr char EndMark[] = "END\n";
constexpr qsizetype EndLength = 4;
constexpr char SlotEnd[] = ".pending";
// More writes than this at once (from every process of the user) wait for none: the
// one beyond fails, and its file is not touched.
constexpr int MostSlots = 64;
constexpr char Leftover = 'L';
constexpr char Rollback = 'R';
constexpr qint64 CopyChunk = qint64(1) << 20;
constexpr qint64 LargeSlot = qint64(1) << 20;

class Checksum {
public:
    void Add(const char* data, qint64 length)
    {
        for (qint64 i = 0; i < length; ++i) {
            value_ ^= quint8(data[i]);
            value_ *= 0x100000001b3ULL;
        }
    }
    quint64 Value() const { return value_; }

private:
    quint64 value_ = 0xcbf29ce484222325ULL;
};

void PutNumber(QByteArray& out, quint64 value)
{
    char bytes[8];
    std::memcpy(bytes, &value, 8);
    out.append(bytes, 8);
}

quint64 NumberAt(const QByteArray& bytes, qsizetype at)
{
    quint64 value = 0;
    std::memcpy(&value, bytes.constData() + at, 8);
    return value;
}

// Reads the record's fields in order; any read past its end fails them all.
class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : bytes_(bytes)
    {}
    bool Ok() const { return ok_; }
    quint64 Number() { return Take(8) ? NumberAt(bytes_, at_ - 8) : 0; }
    QByteArray Bytes(quint64 length)
    {
        return Take(length) ? bytes_.mid(at_ - qsizetype(length), qsizetype(length)) : QByteArray();
    }

private:
    bool Take(quint64 length)
    {
        if (!ok_ || length > quint64(bytes_.size() - at_)) {
            ok_ = false;
            return false;
        }
        at_ += qsizetype(length);
        return true;
    }

    const QByteArray& bytes_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

QByteArray ParentOf(const QByteArray& path)
{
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

int WriteAt(int fd, qint64 offset, const char* data, qint64 length)
{
    while (length > 0) {
        const ssize_t put = ::pwrite(fd, data, size_t(length), off_t(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        if (put == 0)
            return ENOSPC;
        data += put;
        offset += put;
        length -= put;
    }
    return 0;
}

qint64 ReadAt(int fd, qint64 offset, char* data, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, data + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// The record a slot holds; empty for a cleared slot or one cut off while it was written.
QByteArray RecordOf(int fd)
{
    char head[HeadLength];
    if (ReadAt(fd, 0, head, HeadLength) != HeadLength || std::memcmp(head, Magic, MagicLength) != 0)
        return {};
    quint64 length = 0;
    std::memcpy(&length, head + MagicLength, 8);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || length < quint64(HeadLength + EndLength + 8) ||
        length > quint64(st.st_size))
        return {};
    QByteArray record(qsizetype(length), Qt::Uninitialized);
    if (ReadAt(fd, 0, record.data(), record.size()) != record.size() ||
        record.mid(record.size() - 8 - EndLength, EndLength) != EndMark)
        return {};
    Checksum sum;
    sum.Add(record.constData(), record.size() - 8);
    if (NumberAt(record, record.size() - 8) != sum.Value())
        return {};
    return record;
}

enum class Played { Done, Keep };

// Puts a rollback's bytes back into its file, when that still is the file they came
// from.
Played PlayRollback(Reader& reader, const QByteArray& path)
{
    const quint64 device = reader.Number();
    const quint64 inode = reader.Number();
    const quint64 size = reader.Number();
    const quint64 count = reader.Number();
    std::vector<BytesAt> ranges;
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
    for (const BytesAt& range : ranges) {
        if (WriteAt(fd.Get(), range.offset, range.bytes.constData(), range.bytes.size()) != 0)
            return Played::Keep;
    }
    if (::ftruncate(fd.Get(), off_t(size)) != 0 || ::fdatasync(fd.Get()) != 0)
        return Played::Keep;
    return Played::Done;
}

// Plays the record back; putting old bytes back twice, or removing a leftover that is
// gone, does no harm, so a record whose clearing was lost is played again safely.
Played Play(const QByteArray& record)
{
    const QByteArray body = record.mid(HeadLength, record.size() - HeadLength - EndLength - 8);
    Reader reader(body);
    const QByteArray path = reader.Bytes(reader.Number());
    if (!reader.Ok() || path.isEmpty())
        return Played::Done;
    if (record[HeadLength - 1] == Rollback)
        return PlayRollback(reader, path);
    if (record[HeadLength - 1] == Leftover) {
        struct stat st {};
        if (IsLeftoverName(path.mid(path.lastIndexOf('/') + 1)) &&
            ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(path.constData());
    }
    return Played::Done;
}

void ClearSlot(int fd, bool durable)
{
    const char zeros[MagicLength] = {};
    WriteAt(fd, 0, zeros, MagicLength);
    if (durable)
        ::fdatasync(fd);
}

QByteArray Folder()
{
    return posix::Native(PendingWritesFolder());
}

// Each slot of the folder that no running write holds, locked, with its record.
template <class Visit>
void EachFreeSlot(Visit visit)
{
    const QByteArray folder = Folder();
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.constData()), &::closedir);
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (!name.endsWith(SlotEnd))
            continue;
        const QByteArray path = folder + '/' + name;
        posix::UniqueFd fd(::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat st {};
        // A slot whose write still runs is locked by its process.
        if (!fd.IsOpen() || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 ||
            ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        visit(fd.Get(), RecordOf(fd.Get()));
    }
}

} // namespace

QString PendingWritesFolder()
{
    return DataFolder() + QStringLiteral("/Unfinished Writes");
}

int SyncFolder(const QByteArray& folder)
{
    posix::UniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen())
        return errno;
    return ::fsync(fd.Get()) == 0 ? 0 : errno;
}

PendingWrite::~PendingWrite()
{
    Clear();
}

int PendingWrite::Begin()
{
    if (fd_.IsOpen())
        return EBUSY;
    const QByteArray folder = Folder();
    if (const int error = posix::MakeFolders(folder); error != 0)
        return error;
    for (int slot = 0; slot < MostSlots; ++slot) {
        const QByteArray path = folder + '/' + QByteArray::number(slot) + SlotEnd;
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        created_ = fd >= 0;
        if (!created_ && errno == EEXIST)
            fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            if (errno == EACCES || errno == ELOOP)
                continue; // not ours to use
            return errno;
        }
        fd_.Reset(fd);
        struct stat st {};
        // Held by a running write, or holding a record the last start could not play
        // back yet (a song on a disk that is away): another slot.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            !RecordOf(fd).isEmpty()) {
            fd_.Reset();
            continue;
        }
        return 0;
    }
    return EBUSY;
}

int PendingWrite::Seal(QByteArray head, const std::vector<BytesAt>* old, int fd, qint64 size)
{
    qint64 length = head.size() + EndLength + 8;
    if (old) {
        for (const BytesAt& range : *old)
            length += 16 + range.bytes.size();
    } else if (size > 0) {
        length += 16 + size;
    }
    std::memcpy(head.data() + MagicLength, &length, 8);
    Checksum sum;
    qint64 at = 0;
    // Small pieces gather in one buffer, so that a record costs a write or two.
    QByteArray pending;
    const auto flush = [&] {
        const int error = WriteAt(fd_.Get(), at, pending.constData(), pending.size());
        at += pending.size();
        pending.clear();
        return error;
    };
    const auto put = [&](const char* data, qint64 count) {
        sum.Add(data, count);
        pending.append(data, qsizetype(count));
        return pending.size() >= CopyChunk ? flush() : 0;
    };
    if (const int error = put(head.constData(), head.size()); error != 0)
        return error;
    const auto place = [&](qint64 offset, qint64 count) {
        QByteArray bytes;
        PutNumber(bytes, quint64(offset));
        PutNumber(bytes, quint64(count));
        return put(bytes.constData(), bytes.size());
    };
    if (old) {
        for (const BytesAt& range : *old) {
            if (int error = place(range.offset, range.bytes.size());
                error != 0 || (error = put(range.bytes.constData(), range.bytes.size())) != 0)
                return error;
        }
    } else if (size > 0) {
        if (const int error = place(0, size); error != 0)
            return error;
        QByteArray buffer(qsizetype(qMin(CopyChunk, size)), Qt::Uninitialized);
        for (qint64 from = 0; from < size;) {
            const qint64 count = qMin<qint64>(buffer.size(), size - from);
            if (ReadAt(fd, from, buffer.data(), count) != count)
                return EIO;
            if (const int error = put(buffer.constData(), count); error != 0)
                return error;
            from += count;
        }
    }
    QByteArray end(EndMark, EndLength);
    sum.Add(end.constData(), end.size());
    PutNumber(end, sum.Value());
    pending += end;
    if (const int error = flush(); error != 0)
        return error;
    if (!rollback_)
        return 0; // a leftover that outlives a power cut costs room, never a song
    // On disk, and a new slot's name too, before the file's first byte changes.
    if (::fdatasync(fd_.Get()) != 0)
        return errno;
    return created_ ? SyncFolder(Folder()) : 0;
}

int PendingWrite::NoteLeftover(const QByteArray& path)
{
    if (const int error = Begin(); error != 0)
        return error;
    rollback_ = false;
    QByteArray head(Magic, MagicLength);
    head += QByteArray(8, '\0');
    head += Leftover;
    PutNumber(head, quint64(path.size()));
    head += path;
    const int error = Seal(head, nullptr, -1, 0);
    if (error != 0)
        Clear();
    return error;
}

int PendingWrite::NoteRollback(const QByteArray& path, int fd, qint64 size,
                               const std::vector<BytesAt>& old)
{
    return NoteRollbackRecord(path, fd, size, quint64(old.size()), &old);
}

int PendingWrite::NoteRollbackOfFile(const QByteArray& path, int fd, qint64 size)
{
    // The whole file is one piece of old bytes, copied from the file itself.
    return NoteRollbackRecord(path, fd, size, size > 0 ? 1 : 0, nullptr);
}

int PendingWrite::NoteRollbackRecord(const QByteArray& path, int fd, qint64 size, quint64 pieces,
                                     const std::vector<BytesAt>* old)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    if (const int error = Begin(); error != 0)
        return error;
    rollback_ = true;
    QByteArray head(Magic, MagicLength);
    head += QByteArray(8, '\0');
    head += Rollback;
    PutNumber(head, quint64(path.size()));
    head += path;
    PutNumber(head, quint64(st.st_dev));
    PutNumber(head, quint64(st.st_ino));
    PutNumber(head, quint64(size));
    PutNumber(head, pieces);
    const int error = Seal(head, old, fd, size);
    if (error != 0)
        Clear();
    return error;
}

int PendingWrite::RollBack()
{
    if (!fd_.IsOpen())
        return 0;
    const QByteArray record = RecordOf(fd_.Get());
    if (!record.isEmpty() && Play(record) == Played::Keep) {
        // Kept for the next start, which tries again.
        fd_.Reset();
        return EIO;
    }
    Clear();
    return 0;
}

int PendingWrite::Finish()
{
    Clear();
    return 0;
}

void PendingWrite::Clear()
{
    if (!fd_.IsOpen())
        return;
    // On disk before the record's write counts as done: a record that came back after a
    // power cut would put old bytes over a later write of the song.
    ClearSlot(fd_.Get(), rollback_);
    // A slot that held a whole song gives its room back; it grows again when needed.
    struct stat st {};
    if (::fstat(fd_.Get(), &st) == 0 && st.st_size > LargeSlot)
        ::ftruncate(fd_.Get(), 0);
    fd_.Reset();
    rollback_ = false;
}

void FinishPendingWrites()
{
    EachFreeSlot([](int fd, const QByteArray& record) {
        if (!record.isEmpty() && Play(record) == Played::Done)
            ClearSlot(fd, true);
    });
}

int UnfinishedWrites()
{
    int count = 0;
    const QByteArray folder = Folder();
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.constData()), &::closedir);
    if (!dir)
        return 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        posix::UniqueFd fd(
            ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        // Anything in the folder that is no slot, or a slot with a record, counts.
        if (!name.endsWith(SlotEnd) || !fd.IsOpen() || !RecordOf(fd.Get()).isEmpty())
            ++count;
    }
    return count;
}

} // namespace zel
