#include "metadata/tagwrite.h"

#include "base/pendingwrites.h"
#include "base/replacefile.h"
#include "metadata/musicfile.h"
#include "metadata/songfacts.h"

#include <cerrno>
#include <optional>
#include <vector>

namespace zel {

namespace {

constexpr qsizetype Id3v1Length = 128;
// The ID3v1.1 track: a zero at byte 125 and the number at 126, in the comment's last two.
constexpr qsizetype TrackZeroAt = 125;
constexpr qsizetype TrackAt = 126;
// The padding a grown ID3v2 tag gets, so that the next edits fit in its place.
constexpr qint64 GrownTagRoom = 2048;
constexpr qint64 CopyChunk = qint64(1) << 20;

[[noreturn]] void ThrowAccess(int code)
{
    throw FileAccessError(code != 0 ? code : EIO);
}

[[noreturn]] void ThrowWrite(int code)
{
    if (code == ENOSPC || code == EFBIG || code == EDQUOT)
        throw Error(ErrorNumber::DiskFull, QStringLiteral("ZEL Mp3"), QStringLiteral("Disk full"));
    ThrowAccess(code);
}

// The write's record could not be made: nothing was written.
[[noreturn]] void ThrowRecord(int code)
{
    if (code == ENOSPC || code == EFBIG || code == EDQUOT)
        ThrowWrite(code);
    throw Error(ErrorNumber::PathFileAccess, QStringLiteral("ZEL Mp3"),
                QStringLiteral("Cannot keep the write's journal in \"%1\" (%2); nothing was "
                               "written")
                    .arg(PendingWritesFolder(), posix::ReasonText(code)));
}

void OpenForWriting(MusicFile& file, const QString& path)
{
    // A write cut off earlier, of this song or another, is finished first.
    FinishPendingWrites();
    if (file.Open(path, MusicFile::Access::ReadWrite) != MusicFile::OpenResult::Opened)
        ThrowAccess(file.Error());
}

// Whether the open file's last 128 bytes begin with the tag marker.
bool HasMarker(MusicFile& file)
{
    if (file.Size() < Id3v1Length)
        return false;
    char marker[3];
    errno = 0;
    const qint64 got = file.ReadAt(file.Size() - Id3v1Length, marker, 3);
    if (got < 0)
        ThrowAccess(errno);
    return got == 3 && IsId3v1Marker(marker);
}

QByteArray ReadBytes(MusicFile& file, qint64 at, qint64 length)
{
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    errno = 0;
    if (file.ReadAt(at, bytes.data(), length) != length)
        ThrowAccess(errno);
    return bytes;
}

// The new tag keeps the old one's ID3v1.1 track where its comment leaves the two bytes
// free (spaces or zeros).
QByteArray KeepingTrack(const QByteArray& old, QByteArray tag)
{
    const auto free = [](char c) { return c == ' ' || c == 0; };
    if (old.size() == Id3v1Length && IsId3v1Marker(old.constData()) && old[TrackZeroAt] == 0 &&
        old[TrackAt] != 0 && free(tag[TrackZeroAt]) && free(tag[TrackAt])) {
        tag[TrackZeroAt] = 0;
        tag[TrackAt] = old[TrackAt];
    }
    return tag;
}

// The bytes of a write in place: each piece at its offset, and the length the file ends
// with. The old bytes go into the write's record first; a failure puts them back.
struct Piece {
    qint64 at;
    QByteArray bytes;
};

void WriteJournaled(MusicFile& file, const QString& path, const std::vector<Piece>& pieces,
                    qint64 length)
{
    const qint64 size = file.Size();
    std::vector<BytesAt> old;
    for (const Piece& piece : pieces) {
        const qint64 end = qMin(size, piece.at + piece.bytes.size());
        if (piece.at < end)
            old.push_back({piece.at, ReadBytes(file, piece.at, end - piece.at)});
    }
    if (length < size)
        old.push_back({length, ReadBytes(file, length, size - length)});
    PendingWrite record;
    if (const int error = record.NoteRollback(FileNameBytes(path), file.Descriptor(), size, old);
        error != 0)
        ThrowRecord(error);
    errno = 0;
    bool written = true;
    for (const Piece& piece : pieces) {
        written = file.WriteAt(piece.at, piece.bytes.constData(), piece.bytes.size());
        if (!written)
            break;
    }
    if (written && length != size)
        written = file.Truncate(length);
    if (written)
        written = file.Sync();
    if (!written) {
        const int code = errno;
        record.RollBack();
        ThrowWrite(code);
    }
    record.Finish();
}

// Where the new ID3v2 tag differs from the old one of the same length: only those bytes
// are journaled and written.
std::optional<Piece> Changed(const QByteArray& old, const QByteArray& now)
{
    qsizetype first = 0;
    while (first < now.size() && old[first] == now[first])
        ++first;
    if (first == now.size())
        return std::nullopt;
    qsizetype last = now.size();
    while (last > first && old[last - 1] == now[last - 1])
        --last;
    return Piece{first, now.mid(first, last - first)};
}

// The song written anew in its own place, the audio moved back behind the larger tag: for
// a song a new file cannot stand in for. The whole old song goes into the record first.
void GrowInPlace(MusicFile& file, const QString& path, const QByteArray& tag, qint64 audioFrom,
                 qint64 audioTo, const QByteArray& id3v1)
{
    const qint64 size = file.Size();
    const qint64 shift = tag.size() - audioFrom;
    PendingWrite record;
    if (const int error = record.NoteRollbackOfFile(FileNameBytes(path), file.Descriptor(), size);
        error != 0)
        ThrowRecord(error);
    errno = 0;
    bool written = true;
    QByteArray buffer(qsizetype(qMin(CopyChunk, qMax<qint64>(audioTo - audioFrom, 1))),
                      Qt::Uninitialized);
    // From the end backwards: each piece moves to where no piece still to move lies.
    for (qint64 end = audioTo; written && end > audioFrom;) {
        const qint64 length = qMin<qint64>(buffer.size(), end - audioFrom);
        const qint64 from = end - length;
        written = file.ReadAt(from, buffer.data(), length) == length &&
                  file.WriteAt(from + shift, buffer.constData(), length);
        end = from;
    }
    const qint64 tagAt = audioTo + shift;
    written = written && file.WriteAt(0, tag.constData(), tag.size()) &&
              file.WriteAt(tagAt, id3v1.constData(), id3v1.size()) &&
              file.Truncate(tagAt + id3v1.size()) && file.Sync();
    if (!written) {
        const int code = errno;
        record.RollBack();
        ThrowWrite(code);
    }
    record.Finish();
}

[[noreturn]] void ThrowSwapped()
{
    ThrowAccess(ESTALE);
}

// Writes the new ID3v2 tag, the audio behind the old one and the ID3v1 tag into a new
// file beside the song, which takes the song's place only once every byte is on disk; or,
// where a new file cannot be the user's song, in place.
void Rewrite(MusicFile& file, const QString& path, const QByteArray& tag, qint64 audioFrom,
             qint64 audioTo, const QByteArray& id3v1)
{
    FileRewrite out(path, file.Descriptor());
    const int opened = out.Open();
    if (opened == FileRewrite::InPlace) {
        GrowInPlace(file, path, tag, audioFrom, audioTo, id3v1);
        return;
    }
    if (opened == FileRewrite::Swapped)
        ThrowSwapped();
    if (opened != 0)
        ThrowWrite(opened);
    const auto put = [&out](const char* data, qint64 length) {
        if (const int error = out.Write(data, length); error != 0)
            ThrowWrite(error);
    };
    put(tag.constData(), tag.size());
    QByteArray buffer(qsizetype(qMin(CopyChunk, qMax<qint64>(audioTo - audioFrom, 1))),
                      Qt::Uninitialized);
    for (qint64 at = audioFrom; at < audioTo;) {
        const qint64 length = qMin<qint64>(buffer.size(), audioTo - at);
        errno = 0;
        if (file.ReadAt(at, buffer.data(), length) != length)
            ThrowAccess(errno);
        put(buffer.constData(), length);
        at += length;
    }
    put(id3v1.constData(), id3v1.size());
    if (const int error = out.Commit(); error != 0)
        error == FileRewrite::Swapped ? ThrowSwapped() : ThrowWrite(error);
}

} // namespace

TagChange WriteSongTags(const QString& path, Id3v1Place place, const QByteArray& id3v1,
                        const Id3v2Update& update)
{
    if (id3v1.size() != Id3v1Length)
        throw Error(
            ErrorNumber::InvalidArgument, QStringLiteral("ZEL Mp3"),
            QStringLiteral("A tag is %1 bytes long, not %2").arg(Id3v1Length).arg(id3v1.size()));
    MusicFile file;
    OpenForWriting(file, path);
    const qint64 size = file.Size();
    const bool tagged = HasMarker(file);
    if ((place == Id3v1Place::OverTag && !tagged) || (place == Id3v1Place::AfterAudio && tagged))
        return TagChange::FileChanged;
    const qint64 at = tagged || EndsWithBlankedTag(file) ? size - Id3v1Length : size;
    const QByteArray tag =
        at < size ? KeepingTrack(ReadBytes(file, at, Id3v1Length), id3v1) : id3v1;

    QByteArray oldTag;
    QByteArray newTag;
    bool unsafe = false;
    if (!update.IsEmpty()) {
        char header[10];
        errno = 0;
        const qint64 got = file.ReadAt(0, header, sizeof header);
        if (got < 0)
            ThrowAccess(errno);
        const qint64 claimed = got == sizeof header ? Id3v2TagSize(header, got) : 0;
        if (claimed > 0) {
            // A tag that runs into the ID3v1 tag's place or past the file is not known to
            // end where it says.
            unsafe = claimed > at;
            if (!unsafe) {
                oldTag = ReadBytes(file, 0, claimed);
                const std::optional<Id3v2Tag> parsed = Id3v2Tag::Parse(oldTag);
                unsafe = !parsed || !parsed->Exact();
                std::optional<Id3v2Tag> changed = parsed;
                if (!unsafe && changed->Apply(update))
                    newTag = changed->Render(oldTag.size(), GrownTagRoom);
            }
        }
    }

    if (newTag.size() > oldTag.size()) {
        Rewrite(file, path, newTag, oldTag.size(), at, tag);
    } else {
        std::vector<Piece> pieces;
        if (!newTag.isEmpty()) {
            if (std::optional<Piece> changed = Changed(oldTag, newTag))
                pieces.push_back(std::move(*changed));
        }
        pieces.push_back({at, tag});
        WriteJournaled(file, path, pieces, qMax(size, at + Id3v1Length));
    }
    return unsafe ? TagChange::Id3v2Unsafe : TagChange::Done;
}

TagChange CutSongTag(const QString& path)
{
    MusicFile file;
    OpenForWriting(file, path);
    if (!HasMarker(file))
        return TagChange::FileChanged;
    WriteJournaled(file, path, {}, file.Size() - Id3v1Length);
    return TagChange::Done;
}

TagChange BlankSongTag(const QString& path)
{
    MusicFile file;
    OpenForWriting(file, path);
    if (!HasMarker(file))
        return TagChange::FileChanged;
    const qint64 at = file.Size() - Id3v1Length;
    // A cut that would bring an older tag to the end (a song tagged twice over) would
    // leave the song tagged: that one is blanked in place, as every blank used to be.
    char below[3] = {};
    errno = 0;
    const bool tagBelow =
        at >= Id3v1Length && file.ReadAt(at - Id3v1Length, below, 3) == 3 && IsId3v1Marker(below);
    if (errno != 0)
        ThrowAccess(errno);
    if (tagBelow || TagPlaceFollowsAudio(file))
        WriteJournaled(file, path, {{at, QByteArray(Id3v1Length - 1, '\0')}}, file.Size());
    else
        WriteJournaled(file, path, {}, at);
    return TagChange::Done;
}

} // namespace zel
