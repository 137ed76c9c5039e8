#include "metadata/tagwrite.h"

#include "base/replacefile.h"
#include "metadata/musicfile.h"
#include "metadata/songfacts.h"

#include <cerrno>
#include <optional>

namespace zel {

namespace {

constexpr qsizetype Id3v1Length = 128;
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

void OpenForWriting(MusicFile& file, const QString& path)
{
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

// Writes the bytes at the offset, and puts the old ones back when that fails.
void Overwrite(MusicFile& file, qint64 at, const QByteArray& bytes, const QByteArray& old)
{
    errno = 0;
    if (!file.WriteAt(at, bytes.constData(), bytes.size())) {
        const int code = errno;
        file.WriteAt(at, old.constData(), old.size());
        ThrowWrite(code);
    }
}

// Writes the ID3v1 tag at its place: over bytes of the file, which are kept to be put
// back, or after its end, cut off again when the write fails (a part of a tag behind the
// audio would be played as audio by every player).
void PutId3v1(MusicFile& file, qint64 at, const QByteArray& tag)
{
    const qint64 size = file.Size();
    if (at < size) {
        QByteArray old(Id3v1Length, '\0');
        errno = 0;
        if (file.ReadAt(at, old.data(), Id3v1Length) != Id3v1Length)
            ThrowAccess(errno);
        Overwrite(file, at, tag, old);
        return;
    }
    errno = 0;
    if (!file.WriteAt(size, tag.constData(), tag.size())) {
        const int code = errno;
        file.Truncate(size);
        ThrowWrite(code);
    }
}

// Writes the new ID3v2 tag, the audio behind the old one and the ID3v1 tag into a new
// file beside the song, which takes the song's place only once every byte is on disk.
void Rewrite(MusicFile& file, const QString& path, const QByteArray& tag, qint64 audioFrom,
             qint64 audioTo, const QByteArray& id3v1)
{
    FileRewrite out(path);
    if (const int error = out.Open(); error != 0)
        ThrowWrite(error);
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
        ThrowWrite(error);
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

    QByteArray oldTag;
    QByteArray newTag;
    if (!update.IsEmpty()) {
        errno = 0;
        if (!ReadId3v2Bytes(file, oldTag))
            ThrowAccess(errno);
        if (!oldTag.isEmpty() && oldTag.size() <= at) {
            std::optional<Id3v2Tag> tag = Id3v2Tag::Parse(oldTag);
            if (tag && tag->Apply(update))
                newTag = tag->Render(oldTag.size(), GrownTagRoom);
        }
    }

    if (newTag.isEmpty()) {
        PutId3v1(file, at, id3v1);
    } else if (newTag.size() == oldTag.size()) {
        Overwrite(file, 0, newTag, oldTag);
        try {
            PutId3v1(file, at, id3v1);
        } catch (const Error&) {
            file.WriteAt(0, oldTag.constData(), oldTag.size());
            throw;
        }
    } else {
        Rewrite(file, path, newTag, oldTag.size(), at, id3v1);
    }
    return TagChange::Done;
}

TagChange CutSongTag(const QString& path)
{
    MusicFile file;
    OpenForWriting(file, path);
    if (!HasMarker(file))
        return TagChange::FileChanged;
    errno = 0;
    if (!file.Truncate(file.Size() - Id3v1Length))
        ThrowWrite(errno);
    return TagChange::Done;
}

} // namespace zel
