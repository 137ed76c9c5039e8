#include "metadata/editortag.h"

#include "metadata/cp1252.h"
#include "metadata/musicfile.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace zel {

namespace {

constexpr qsizetype TitleAt = 3;
constexpr qsizetype ArtistAt = 33;
constexpr qsizetype AlbumAt = 63;
constexpr qsizetype YearAt = 93;
constexpr qsizetype CommentAt = 97;
constexpr qsizetype GenreAt = 127;

using TagBuffer = std::array<char, TagLength>;

bool IsMarker(const char* bytes)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(bytes[0]) == 't' && lower(bytes[1]) == 'a' && lower(bytes[2]) == 'g';
}

QString FieldText(const TagBuffer& tag, qsizetype offset, qsizetype width)
{
    QString text = FromCp1252(tag.data() + offset, width);
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == QLatin1Char(' '))
        ++start;
    while (end > start && text[end - 1] == QLatin1Char(' '))
        --end;
    text = text.mid(start, end - start);
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    return text;
}

void PutField(QByteArray& tag, qsizetype offset, qsizetype width, const QString& text)
{
    const QByteArray bytes = ToCp1252(text);
    const qsizetype used = qMin(width, bytes.size());
    std::memcpy(tag.data() + offset, bytes.constData(), used);
    std::memset(tag.data() + offset + used, ' ', width - used);
}

// What the place of a tag in the file begins with.
enum class Marker { Absent, Present };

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

// Reads the marker at the tag's place of the open file.
Marker ReadMarker(MusicFile& file)
{
    if (file.Size() < TagLength)
        return Marker::Absent;
    char marker[3];
    errno = 0;
    const qint64 got = file.ReadAt(file.Size() - TagLength, marker, 3);
    if (got < 0)
        ThrowAccess(errno);
    return got == 3 && IsMarker(marker) ? Marker::Present : Marker::Absent;
}

void RequireTagBytes(const QByteArray& tag)
{
    if (tag.size() != TagLength)
        throw Error(
            ErrorNumber::InvalidArgument, QStringLiteral("ZEL Mp3"),
            QStringLiteral("A tag is %1 bytes long, not %2").arg(TagLength).arg(tag.size()));
}

} // namespace

std::optional<EditorTag> ReadEditorTag(const QString& path)
{
    std::optional<Error> unreadable;
    return ReadEditorTag(path, unreadable);
}

std::optional<EditorTag> ReadEditorTag(const QString& path, std::optional<Error>& unreadable)
{
    unreadable.reset();
    MusicFile file;
    const MusicFile::OpenResult opened = file.Open(path, MusicFile::Access::Read);
    if (opened == MusicFile::OpenResult::Failed)
        unreadable = FileAccessError(file.Error());
    if (opened != MusicFile::OpenResult::Opened || file.Size() < TagLength)
        return std::nullopt;
    TagBuffer tag{};
    errno = 0;
    const qint64 got = file.ReadAt(file.Size() - TagLength, tag.data(), TagLength);
    if (got < 0)
        unreadable = FileAccessError(errno);
    if (got != TagLength || !IsMarker(tag.data()))
        return std::nullopt;
    EditorTag result;
    result.Title = FieldText(tag, TitleAt, TagTextWidth);
    result.Artist = FieldText(tag, ArtistAt, TagTextWidth);
    result.Album = FieldText(tag, AlbumAt, TagTextWidth);
    result.Year = FieldText(tag, YearAt, TagYearWidth);
    result.Comment = FieldText(tag, CommentAt, TagTextWidth);
    result.Genre = static_cast<quint8>(tag[GenreAt]);
    return result;
}

QByteArray EditorTagBytes(const EditorTag& tag)
{
    QByteArray bytes(TagLength, '\0');
    std::memcpy(bytes.data(), "TAG", 3);
    PutField(bytes, TitleAt, TagTextWidth, tag.Title);
    PutField(bytes, ArtistAt, TagTextWidth, tag.Artist);
    PutField(bytes, AlbumAt, TagTextWidth, tag.Album);
    PutField(bytes, YearAt, TagYearWidth, tag.Year);
    PutField(bytes, CommentAt, TagTextWidth, tag.Comment);
    bytes[GenreAt] = static_cast<char>(tag.Genre);
    return bytes;
}

QByteArray EmptyTagBytes()
{
    QByteArray bytes(TagLength, '\0');
    std::memcpy(bytes.data(), "TAG", 3);
    bytes[GenreAt] = static_cast<char>(NoGenre);
    return bytes;
}

TagChange OverwriteTag(const QString& path, const QByteArray& tag)
{
    RequireTagBytes(tag);
    MusicFile file;
    OpenForWriting(file, path);
    const qint64 size = file.Size();
    if (size < TagLength)
        return TagChange::FileChanged;
    // The old bytes are kept so that a write that fails halfway can be undone.
    TagBuffer old{};
    errno = 0;
    const qint64 got = file.ReadAt(size - TagLength, old.data(), TagLength);
    if (got < 0)
        ThrowAccess(errno);
    if (got != TagLength || !IsMarker(old.data()))
        return TagChange::FileChanged;
    errno = 0;
    if (!file.WriteAt(size - TagLength, tag.constData(), TagLength)) {
        const int code = errno;
        file.WriteAt(size - TagLength, old.data(), TagLength);
        ThrowWrite(code);
    }
    return TagChange::Done;
}

TagChange AppendTag(const QString& path, const QByteArray& tag)
{
    RequireTagBytes(tag);
    MusicFile file;
    OpenForWriting(file, path);
    if (ReadMarker(file) == Marker::Present)
        return TagChange::FileChanged;
    const qint64 size = file.Size();
    errno = 0;
    if (!file.WriteAt(size, tag.constData(), TagLength)) {
        const int code = errno;
        // A part of a tag behind the audio would be played as audio by every player.
        file.Truncate(size);
        ThrowWrite(code);
    }
    return TagChange::Done;
}

TagChange CutTag(const QString& path)
{
    MusicFile file;
    OpenForWriting(file, path);
    if (ReadMarker(file) == Marker::Absent)
        return TagChange::FileChanged;
    errno = 0;
    if (!file.Truncate(file.Size() - TagLength))
        ThrowWrite(errno);
    return TagChange::Done;
}

} // namespace zel
