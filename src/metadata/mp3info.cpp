/*
 * Keeps a song's ID3v1 tag in memory as raw bytes, next to the play length and rates read from the
 * same file. SetFileName resets everything and loads both from one ReadSongFacts call; the getters
 * and setters then convert between text and Windows-1252 bytes inside the held record. Edits reach
 * the disk only through WriteTag, which writes the whole record to the file SetFileName accepted.
 * HasTag and ClearTag work on the file and leave the record alone.
 */
#include "metadata/mp3info.h"

#include "base/dirsearch.h"
#include "base/helpers.h"
#include "metadata/cp1252.h"
#include "metadata/genres.h"
#include "metadata/musicfile.h"
#include "metadata/songfacts.h"
#include "metadata/tagwrite.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace zel {

namespace {

constexpr qsizetype TagSize = 128;

// Field places inside the held record, which starts after the three marker bytes.
constexpr qsizetype TitleAt = 0;
constexpr qsizetype ArtistAt = 30;
constexpr qsizetype AlbumAt = 60;
constexpr qsizetype YearAt = 90;
constexpr qsizetype CommentsAt = 94;
// The last byte of the record: with the three marker bytes before it, 3 + 124 + 1 makes the 128 of
// TagSize.
constexpr qsizetype GenreAt = 124;
constexpr qsizetype TextWidth = 30;
constexpr qsizetype YearWidth = 4;

constexpr quint8 OtherGenre = 12;

// Unreadable keeps a failed read apart from a file without a tag, though HasTag answers false for
// both.
enum class TagState { Absent, Present, Unreadable };

// Reads the marker at the tag's place.
TagState FileTagState(MusicFile& file)
{
    // A shorter file has no room for a tag, and the offset below would be negative.
    if (file.Size() < TagSize)
        return TagState::Absent;
    char marker[3];
    if (file.ReadAt(file.Size() - TagSize, marker, 3) != 3)
        return TagState::Unreadable;
    return IsId3v1Marker(marker) ? TagState::Present : TagState::Absent;
}

} // namespace

// Cuts at the first zero byte, then drops trailing spaces, so "Abc", two spaces, a zero and
// leftovers give "Abc". Without a zero, indexOf gives -1 and left(-1) returns the whole text.
QString WithoutTagPadding(const QString& tagText)
{
    QString text = tagText.left(tagText.indexOf(QChar(0)));
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

Mp3Info::Mp3Info()
{
    ResetInfo();
}

// True also for a file that is there but could not be opened, so callers must test IsOpen before
// reading. A path without a slash is checked whole, since lastIndexOf then gives -1 and the name
// starts at 0.
bool Mp3Info::FilePresent(MusicFile& file, const QString& path, bool forWriting)
{
    // The name as a view: the name tools and zelmp3-tool assign thousands of paths.
    if (path.isEmpty() || !IsVisibleName(QStringView(path).sliced(path.lastIndexOf(u'/') + 1)))
        return false;
    const auto access = forWriting ? MusicFile::Access::ReadWrite : MusicFile::Access::Read;
    return file.Open(path, access) != MusicFile::OpenResult::NotPresent;
}

void Mp3Info::ResetInfo()
{
    tagRecord_.fill(' ');
    // Must follow the fill, which would otherwise leave the space's code, 32, as the genre.
    tagRecord_[GenreAt] = static_cast<char>(OtherGenre);
    tagRead_ = false;
    mpeg_ = MpegInfo();
}

// The reset comes first, so nothing of the previous song survives when the new path is refused. A
// present file that cannot be opened still keeps its name here.
void Mp3Info::SetFileName(const QString& path)
{
    ResetInfo();
    MusicFile file;
    if (FilePresent(file, path)) {
        fileName_ = path;
        LoadFileInfo(file);
    } else {
        fileName_.clear();
    }
}

void Mp3Info::LoadFileInfo(MusicFile& file)
{
    // One open serves the tag and the analysis. A present file that could not be opened
    // keeps every value at its reset value.
    if (!file.IsOpen())
        return;
    SongFacts facts;
    ReadSongFacts(file, facts);
    tagRead_ = facts.HasId3v1();
    // Skips the three marker bytes, which the record does not hold.
    if (tagRead_)
        std::memcpy(tagRecord_.data(), facts.Tail.data() + 3, tagRecord_.size());
    ReadMpegHeader(facts);
}

void Mp3Info::ReadMpegHeader(const SongFacts& facts)
{
    mpeg_.FileBytes = facts.FileBytes;
    // Whole seconds, rounded down as every play time is.
    const auto seconds = [&facts] {
        const double whole = std::floor(facts.Seconds);
        // A negative, oversized or NaN length becomes 0, as converting it to qint32 would not be
        // defined.
        return whole >= 0 && whole <= std::numeric_limits<qint32>::max() ? qint32(whole) : 0;
    };
    const auto rate = [](qint32 kbits) {
        return qint16(qBound<qint32>(0, kbits, std::numeric_limits<qint16>::max()));
    };
    switch (facts.Format) {
    case SongFormat::Mpeg:
        DecodeFrameHeader(facts.Frame.Header, mpeg_);
        mpeg_.Frames = qint32(qMin<qint64>(facts.Frames, std::numeric_limits<qint32>::max()));
        mpeg_.kbits = rate(facts.BitRate);
        mpeg_.Seconds = seconds();
        // Built from the record itself, so it has to come after the frame count, rate and length
        // are set.
        mpeg_.InfoString = MpegInfoString(mpeg_);
        break;
    case SongFormat::Wave:
    case SongFormat::Asf:
        // No MPEG header to decode: the length, the rates and the channels the file's
        // own headers give.
        mpeg_.Seconds = seconds();
        mpeg_.kbits = rate(facts.BitRate);
        mpeg_.Hz = facts.SampleRate;
        mpeg_.CHANNELS = qint16(qBound<int>(0, facts.Channels, std::numeric_limits<qint16>::max()));
        if (facts.Channels == 1)
            mpeg_.Mode = QStringLiteral("Single Channel");
        else if (facts.Channels == 2)
            mpeg_.Mode = QStringLiteral("Stereo");
        else if (facts.Channels > 2)
            mpeg_.Mode = QStringLiteral("%1 channels").arg(mpeg_.CHANNELS);
        break;
    case SongFormat::Unknown:
        // Without a frame nothing would describe the file, so the values stay reset.
        break;
    }
}

// Trailing zero bytes are not trimmed here; WithoutTagPadding deals with those in a text. The
// offset and width must lie within the record.
QString Mp3Info::TagText(qsizetype offset, qsizetype width) const
{
    // Only the space byte stands for a space in the code page, so the bytes are trimmed
    // before the rest is converted.
    const char* field = tagRecord_.data() + offset;
    qsizetype end = width;
    while (end > 0 && field[end - 1] == ' ')
        --end;
    return FromCp1252(field, end);
}

// Overwrites the full width, so no old characters remain: "99" as the year is stored as "99" and
// two spaces, and an empty text blanks the field. The cut is made after the conversion because the
// width counts bytes.
void Mp3Info::SetTagText(qsizetype offset, qsizetype width, const QString& text)
{
    const QByteArray bytes = ToCp1252(text);
    const qsizetype used = qMin(width, bytes.size());
    std::memcpy(tagRecord_.data() + offset, bytes.constData(), used);
    std::memset(tagRecord_.data() + offset + used, ' ', width - used);
}

QString Mp3Info::Title() const
{
    return TagText(TitleAt, TextWidth);
}

QString Mp3Info::Artist() const
{
    return TagText(ArtistAt, TextWidth);
}

QString Mp3Info::Album() const
{
    return TagText(AlbumAt, TextWidth);
}

QString Mp3Info::Year() const
{
    return TagText(YearAt, YearWidth);
}

QString Mp3Info::Comments() const
{
    return TagText(CommentsAt, TextWidth);
}

quint8 Mp3Info::Genre() const
{
    return static_cast<quint8>(tagRecord_[GenreAt]);
}

// ID3v1.1 keeps the track in the comment's last two bytes: a zero, then the number, so 0 and 7
// mean track 7. Any other byte in the zero's place means the comment runs on, and the result is 0.
// SetComments overwrites both bytes.
quint8 Mp3Info::Track() const
{
    const char* comment = tagRecord_.data() + CommentsAt;
    return comment[TextWidth - 2] == '\0' ? static_cast<quint8>(comment[TextWidth - 1]) : 0;
}

void Mp3Info::SetTitle(const QString& text)
{
    SetTagText(TitleAt, TextWidth, text);
}

void Mp3Info::SetArtist(const QString& text)
{
    SetTagText(ArtistAt, TextWidth, text);
}

void Mp3Info::SetAlbum(const QString& text)
{
    SetTagText(AlbumAt, TextWidth, text);
}

void Mp3Info::SetYear(const QString& text)
{
    SetTagText(YearAt, YearWidth, text);
}

void Mp3Info::SetComments(const QString& text)
{
    SetTagText(CommentsAt, TextWidth, text);
}

void Mp3Info::SetGenre(quint8 genre)
{
    tagRecord_[GenreAt] = static_cast<char>(genre);
}

// Looks at the file as it is now, not at the record or at what was found on loading.
bool Mp3Info::HasTag() const
{
    MusicFile file;
    return FilePresent(file, fileName_) && file.IsOpen() && FileTagState(file) == TagState::Present;
}

// Returns false so that a catch block can store the error and leave in one statement.
bool Mp3Info::Failed(const Error& error)
{
    lastError_ = error;
    return false;
}

// False without a stored error means there was no usable file name. True means that no Error was
// thrown; the caller must still look at id3v2Unsafe_ for the outcome of the ID3v2 part.
bool Mp3Info::WriteTag(const Id3v2Update& update)
{
    lastError_.reset();
    id3v2Unsafe_ = false;
    if (fileName_.isEmpty() || !IsVisibleName(FileNameOf(fileName_)))
        return false;
    QByteArray tag(TagSize, '\0');
    std::memcpy(tag.data(), "TAG", 3);
    std::memcpy(tag.data() + 3, tagRecord_.data(), tagRecord_.size());
    try {
        id3v2Unsafe_ =
            WriteSongTags(fileName_, Id3v1Place::Anywhere, tag, update) == TagChange::Id3v2Unsafe;
        return true;
    } catch (const Error& error) {
        return Failed(error);
    }
}

// The held record keeps its values, so the getters still return the old texts afterwards. An
// outcome other than Done gives false with no error stored.
bool Mp3Info::ClearTag()
{
    lastError_.reset();
    id3v2Unsafe_ = false;
    if (fileName_.isEmpty() || !IsVisibleName(FileNameOf(fileName_)))
        return false;
    try {
        return BlankSongTag(fileName_) == TagChange::Done;
    } catch (const Error& error) {
        return Failed(error);
    }
}

QString Mp3Info::GenreText(qint16 position) const
{
    const std::span<const QStringView> genres = Mp3InfoGenres();
    if (position < 0 || position >= qsizetype(genres.size()))
        return QString();
    return genres[position].toString();
}

void Mp3Info::FillComboGenre(ListItems& combo, qint16 which) const
{
    const std::span<const QStringView> genres = Mp3InfoGenres();
    // Entry which + 1 is selected, so the highest usable value is the size minus 2: in a list of
    // 10 entries, 8 selects the last one, index 9. Anything outside becomes -1 and selects the
    // first entry.
    if (which < 0 || which > qsizetype(genres.size()) - 2)
        which = -1;
    combo.Clear();
    for (const QStringView name : genres)
        combo.AddItem(name.toString());
    combo.SetListIndex(which + 1);
}

QString Mp3Info::FormatFileSize(double bytes) const
{
    return FormatFileSizeText(bytes);
}

} // namespace zel
