#include "metadata/mp3info.h"

#include "metadata/cp1252.h"
#include "metadata/genres.h"
#include "metadata/musicfile.h"
#include "platform/dirsearch.h"
#include "platform/helpers.h"

#include <cerrno>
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
constexpr qsizetype GenreAt = 124;
constexpr qsizetype TextWidth = 30;
constexpr qsizetype YearWidth = 4;

constexpr quint8 OtherGenre = 12;

// The frame search looks at offsets 0 to 4999 and needs the byte after the last one.
constexpr qsizetype FrontSize = FrameSearchOffsets + 1;
// Room for the header and Xing bytes of a frame found at the last offset.
constexpr qsizetype FrontCapacity = FrameSearchOffsets - 1 + FrameBytesUsed;

bool IsTagMarker(const char* bytes)
{
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return upper(bytes[0]) == 'T' && upper(bytes[1]) == 'A' && upper(bytes[2]) == 'G';
}

enum class TagState { Absent, Present, Unreadable };

// Reads the marker at the tag's place.
TagState FileTagState(MusicFile& file)
{
    if (file.Size() < TagSize)
        return TagState::Absent;
    char marker[3];
    if (file.ReadAt(file.Size() - TagSize, marker, 3) != 3)
        return TagState::Unreadable;
    return IsTagMarker(marker) ? TagState::Present : TagState::Absent;
}

} // namespace

Mp3Info::Mp3Info()
{
    ResetInfo();
}

bool Mp3Info::FilePresent(MusicFile& file, const QString& path, bool forWriting)
{
    if (path.isEmpty() || !IsVisibleName(FileNameOf(path)))
        return false;
    const auto access = forWriting ? MusicFile::Access::ReadWrite : MusicFile::Access::Read;
    return file.Open(path, access) != MusicFile::OpenResult::NotPresent;
}

void Mp3Info::ResetInfo()
{
    tagRecord_.fill(' ');
    tagRecord_[GenreAt] = static_cast<char>(OtherGenre);
    tagRead_ = false;
    mpeg_ = MpegInfo();
}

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
    // One open serves the tag and the header. A present file that could not be opened
    // keeps every value at its reset value.
    if (!file.IsOpen())
        return;
    const qint64 size = file.Size();

    std::array<char, FrontCapacity> front{};
    qsizetype frontSize =
        qMax<qint64>(0, file.ReadAt(0, front.data(), qMin<qint64>(size, FrontSize)));

    if (size >= TagSize) {
        std::array<char, TagSize> tag{};
        bool read = false;
        if (size <= frontSize) {
            std::memcpy(tag.data(), front.data() + size - TagSize, TagSize);
            read = true;
        } else {
            read = file.ReadAt(size - TagSize, tag.data(), TagSize) == TagSize;
        }
        tagRead_ = read && IsTagMarker(tag.data());
        if (tagRead_)
            std::memcpy(tagRecord_.data(), tag.data() + 3, tagRecord_.size());
    }

    ReadMpegHeader(file, front.data(), frontSize);
}

void Mp3Info::ReadMpegHeader(MusicFile& file, char* front, qsizetype frontSize)
{
    const qint64 size = file.Size();
    if (size <= std::numeric_limits<qint32>::max())
        mpeg_.FileBytes = static_cast<qint32>(size);

    // Without a frame nothing below would describe the file, so the values stay reset.
    const qsizetype start = FindLayer3Frame(front, frontSize);
    if (start < 0)
        return;

    qsizetype available = frontSize;
    const qsizetype needed = start + FrameBytesUsed;
    if (needed > available && size > available) {
        const qint64 more = qMin<qint64>(needed, size) - available;
        const qint64 got = file.ReadAt(available, front + available, more);
        if (got > 0)
            available += got;
    }

    const char* frame = front + start;
    if (start + 40 <= available && std::memcmp(frame + 36, "Xing", 4) == 0 &&
        start + 48 <= available) {
        const FrameHeader count = {quint8(frame[44]), quint8(frame[45]), quint8(frame[46]),
                                   quint8(frame[47])};
        mpeg_.Frames = BitsToNumber(BytesToBits(count)).value_or(0);
    }

    // Header bytes past the end of the file read as zero.
    const FrameHeader header = {quint8(frame[0]), quint8(frame[1]), quint8(frame[2]),
                                quint8(frame[3])};
    DecodeFrameHeader(header, mpeg_);
}

QString Mp3Info::TagText(qsizetype offset, qsizetype width) const
{
    QString text = FromCp1252(tagRecord_.data() + offset, width);
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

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

bool Mp3Info::HasTag() const
{
    MusicFile file;
    return FilePresent(file, fileName_) && file.IsOpen() && FileTagState(file) == TagState::Present;
}

bool Mp3Info::OpenForWriting(MusicFile& file)
{
    lastError_ = 0;
    if (fileName_.isEmpty())
        return false;
    if (!FilePresent(file, fileName_, true) || !file.IsOpen()) {
        lastError_ = file.Error();
        return false;
    }
    return true;
}

bool Mp3Info::Failed(int error)
{
    lastError_ = error != 0 ? error : EIO;
    return false;
}

bool Mp3Info::WriteTag()
{
    MusicFile file;
    if (!OpenForWriting(file))
        return false;
    const qint64 size = file.Size();
    // Not knowing whether there is a tag, appending could put a second one behind it.
    errno = 0;
    const TagState state = FileTagState(file);
    if (state == TagState::Unreadable)
        return Failed(errno);
    const bool replace = state == TagState::Present;

    std::array<char, TagSize> tag;
    std::memcpy(tag.data(), "TAG", 3);
    std::memcpy(tag.data() + 3, tagRecord_.data(), tagRecord_.size());

    errno = 0;
    if (replace)
        return file.WriteAt(size - TagSize, tag.data(), TagSize) || Failed(errno);
    if (file.WriteAt(size, tag.data(), TagSize))
        return true;
    const int error = errno;
    // A part of a tag after the audio would be taken for audio by every player, and the
    // next write would append a second tag behind it.
    file.Truncate(size);
    return Failed(error);
}

bool Mp3Info::ClearTag()
{
    MusicFile file;
    if (!OpenForWriting(file))
        return false;
    errno = 0;
    const TagState state = FileTagState(file);
    if (state == TagState::Unreadable)
        return Failed(errno);
    if (state == TagState::Absent)
        return false;
    const std::array<char, TagSize - 1> zeros{};
    errno = 0;
    return file.WriteAt(file.Size() - TagSize, zeros.data(), zeros.size()) || Failed(errno);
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
