/*
 * Converts between the 128-byte ID3v1 block at the end of a song and the fields of the tag editor,
 * and hands writes on to WriteSongTags and CutSongTag. Reading checks the marker, then decodes
 * each fixed-width field; writing builds the whole block in memory first. EditorTagEdits remembers
 * the fields last shown, so that a save can pass ID3v2 only what differs from them. Shown must
 * therefore be called with the fields on screen before Changes or Save.
 */
#include "metadata/editortag.h"

#include "metadata/cp1252.h"
#include "metadata/musicfile.h"
#include "metadata/songfacts.h"

#include <array>
#include <cstring>

namespace zel {

namespace {

// Each offset is the previous one plus its field's width: 3 + 30 = 33, then 63, 93, 93 + 4 = 97,
// and 97 + 30 = 127, the last of the 128 bytes.
constexpr qsizetype TitleAt = 3;
constexpr qsizetype ArtistAt = 33;
constexpr qsizetype AlbumAt = 63;
constexpr qsizetype YearAt = 93;
constexpr qsizetype CommentAt = 97;
constexpr qsizetype GenreAt = 127;

using TagBuffer = std::array<char, TagLength>;

// The order of the two steps shows in the result: a year stored as "99", a space and a zero byte
// comes back as "99 ", because the zero shields the space from the trimming.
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

// The field must lie inside the buffer, as nothing here checks it. With one byte per character the
// cut never splits one; a year of "99" is stored as "99" and two spaces.
void PutField(QByteArray& tag, qsizetype offset, qsizetype width, const QString& text)
{
    const QByteArray bytes = ToCp1252(text);
    const qsizetype used = qMin(width, bytes.size());
    std::memcpy(tag.data() + offset, bytes.constData(), used);
    std::memset(tag.data() + offset + used, ' ', width - used);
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
    // The size check also keeps the read offset below from going negative: a file of 100 bytes
    // would give -28.
    if (opened != MusicFile::OpenResult::Opened || file.Size() < TagLength)
        return std::nullopt;
    TagBuffer tag{};
    // Cleared so that a failed read that sets no errno does not report an older error.
    errno = 0;
    const qint64 got = file.ReadAt(file.Size() - TagLength, tag.data(), TagLength);
    if (got < 0)
        unreadable = FileAccessError(errno);
    if (got != TagLength || !IsId3v1Marker(tag.data()))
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

// Reads back as five empty texts and NoGenre, equal to a default EditorTag.
QByteArray EmptyTagBytes()
{
    QByteArray bytes(TagLength, '\0');
    std::memcpy(bytes.data(), "TAG", 3);
    bytes[GenreAt] = static_cast<char>(NoGenre);
    return bytes;
}

TagChange OverwriteTag(const QString& path, const QByteArray& tag, const Id3v2Update& update)
{
    return WriteSongTags(path, Id3v1Place::OverTag, tag, update);
}

TagChange AppendTag(const QString& path, const QByteArray& tag)
{
    return WriteSongTags(path, Id3v1Place::AfterAudio, tag);
}

TagChange CutTag(const QString& path)
{
    return CutSongTag(path);
}

Id3v2Update EditorTagEdits::Changes(const EditorTag& edited) const
{
    Id3v2Update update;
    // An emptied box counts as a change and sets an empty text, which Id3v2Tag::Apply treats as
    // removing the frame; an unset field leaves the frame alone.
    const auto text = [](std::optional<QString>& field, const QString& now, const QString& was) {
        if (now != was)
            field = now;
    };
    text(update.Title, edited.Title, shown_.Title);
    text(update.Artist, edited.Artist, shown_.Artist);
    text(update.Album, edited.Album, shown_.Album);
    text(update.Year, edited.Year, shown_.Year);
    text(update.Comment, edited.Comment, shown_.Comment);
    // No genre chosen (255) says nothing of the ID3v2 genre, whose name may have no
    // ID3v1 number.
    if (edited.Genre != shown_.Genre && edited.Genre != NoGenre)
        update.Genre = edited.Genre;
    return update;
}

TagChange EditorTagEdits::Save(const QString& path, const EditorTag& edited)
{
    const TagChange change = OverwriteTag(path, EditorTagBytes(edited), Changes(edited));
    // The changes were worked out against the old fields above. After FileChanged or a thrown
    // Error those stay, so a second try still finds the same differences.
    if (change != TagChange::FileChanged)
        shown_ = edited;
    return change;
}

} // namespace zel
