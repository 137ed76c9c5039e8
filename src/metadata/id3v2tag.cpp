#include "metadata/id3v2tag.h"

#include "metadata/cp1252.h"
#include "metadata/genres.h"
#include "metadata/musicfile.h"
#include "metadata/songfacts.h"

#include <QStringList>

#include <taglib/commentsframe.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/textidentificationframe.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>

namespace zel {

namespace {

constexpr qsizetype HeaderSize = 10;
// ID3v2 sizes are four 7-bit bytes.
constexpr qint64 LargestBody = (qint64(1) << 28) - 1;
constexpr int TagLibGenres = 192;

TagLib::ByteVector Vector(const QByteArray& bytes)
{
    return TagLib::ByteVector(bytes.constData(), static_cast<unsigned>(bytes.size()));
}

QByteArray Bytes(const TagLib::ByteVector& vector)
{
    return QByteArray(vector.data(), static_cast<qsizetype>(vector.size()));
}

TagLib::String TagString(const QString& text)
{
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

QString FromTagString(const TagLib::String& text)
{
    return QString::fromStdString(text.to8Bit(true));
}

// TagLib renders a frame for the version its header names, which only TagLib's own tag
// class may set; a frame made here for a 2.3 tag sets it through this.
template <class F>
class VersionedFrame : public F {
public:
    using F::F;
    void SetVersion(unsigned version) { this->header()->setVersion(version); }
};

qint64 SyncSafe(const char* bytes)
{
    qint64 value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 7 | (quint8(bytes[i]) & 0x7F);
    return value;
}

qint64 Big(const char* bytes, int count)
{
    qint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | quint8(bytes[i]);
    return value;
}

// Undoes the unsynchronisation of a whole 2.2 or 2.3 tag: each 0xFF 0x00 was a lone 0xFF.
QByteArray Resynchronised(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (quint8(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0)
            ++i;
    }
    return out;
}

// Every 0xFF that a 0x00 or a byte with its top three bits set follows, and one at the
// end, gets a 0x00 behind it, so that no reader takes it for the start of a frame.
QByteArray Unsynchronised(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + 16);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (quint8(bytes[i]) == 0xFF &&
            (i + 1 == bytes.size() || bytes[i + 1] == 0 || (quint8(bytes[i + 1]) & 0xE0) == 0xE0))
            out += '\0';
    }
    return out;
}

bool IsIdCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A frame's name as taggers write them: letters and digits, lower case among them, and in
// a 2.3 or 2.4 tag the three letters of a 2.2 name with a zero or a space behind, as iTunes
// writes "TCP". Other bytes are no frame.
bool IsFrameId(const char* bytes, int length)
{
    for (int i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (!IsIdCharacter(c) && !(i == 3 && (c == 0 || c == ' ')))
            return false;
    }
    return true;
}

// The text as ID3v1 holds it and the tag editor reads it back: Windows-1252, cut to the
// field's width, without outer spaces, up to a zero.
QString AsId3v1(const QString& text, qsizetype width)
{
    QString shown = FromCp1252(ToCp1252(text).left(width));
    const qsizetype zero = shown.indexOf(QChar(0));
    if (zero >= 0)
        shown.truncate(zero);
    qsizetype start = 0;
    qsizetype end = shown.size();
    while (start < end && shown[start] == QLatin1Char(' '))
        ++start;
    while (end > start && shown[end - 1] == QLatin1Char(' '))
        --end;
    return shown.mid(start, end - start);
}

// The standard name of a genre number, as other players show the ID3v1 byte: the
// published list's for 0 to 147, the later extensions' beyond. The tag editor's list
// spells some names its own way, for showing only.
QString GenreName(quint8 number)
{
    const std::span<const QStringView> names = Mp3InfoGenres();
    if (qsizetype(number) + 1 < qsizetype(names.size()))
        return names[std::size_t(number) + 1].toString();
    return FromTagString(TagLib::ID3v1::genre(number));
}

bool AllDigits(const QString& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

quint8 GenreNumberOfName(const QString& name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return 255;
    const std::span<const QStringView> standard = Mp3InfoGenres();
    for (std::size_t i = 1; i < standard.size(); ++i) {
        if (standard[i].compare(wanted, Qt::CaseInsensitive) == 0)
            return quint8(i - 1);
    }
    for (const TagEditorGenre& genre : TagEditorGenres()) {
        if (genre.Name.compare(wanted, Qt::CaseInsensitive) == 0)
            return genre.Number;
    }
    for (int number = 0; number < TagLibGenres; ++number) {
        if (FromTagString(TagLib::ID3v1::genre(number)).compare(wanted, Qt::CaseInsensitive) == 0)
            return quint8(number);
    }
    return 255;
}

std::optional<Id3v2Tag> Id3v2Tag::Parse(const QByteArray& bytes)
{
    const qint64 total = Id3v2TagSize(bytes.constData(), bytes.size());
    if (total == 0 || total > bytes.size())
        return std::nullopt;
    Id3v2Tag tag;
    tag.major_ = quint8(bytes[3]);
    tag.revision_ = quint8(bytes[4]);
    const quint8 flags = quint8(bytes[5]);
    const bool unsynchronised = flags & 0x80;
    const bool extended = flags & 0x40;
    // A 2.2 tag with this flag is compressed in a way no reader ever defined.
    if (tag.major_ == 2 && extended)
        return std::nullopt;
    QByteArray body = bytes.mid(HeaderSize, SyncSafe(bytes.constData() + 6));
    // A 2.4 tag unsynchronised as a whole keeps its frames' sizes as stored: each frame is
    // undone on its own, and a new one is written unsynchronised too.
    if (unsynchronised && tag.major_ < 4)
        body = Resynchronised(body);
    tag.unsynchronised_ = unsynchronised && tag.major_ == 4;
    // The extended header holds a CRC of the frames and padding hints, which the changed
    // frames would make wrong; it goes.
    qsizetype at = 0;
    if (extended) {
        if (body.size() < 4)
            return std::nullopt;
        const qint64 length =
            tag.major_ == 3 ? Big(body.constData(), 4) + 4 : SyncSafe(body.constData());
        if (length < 4 || length > body.size())
            return std::nullopt;
        at = qsizetype(length);
    }
    tag.flags_ = flags & ~0x40 & ~0x10;
    if (tag.major_ < 4)
        tag.flags_ &= ~0x80;

    const int idLength = tag.major_ == 2 ? 3 : 4;
    const int headerLength = tag.major_ == 2 ? 6 : 10;
    const auto sizeAt = [&](qsizetype pos, bool syncSafe) {
        return tag.major_ == 2 ? Big(body.constData() + pos + 3, 3)
               : syncSafe      ? SyncSafe(body.constData() + pos + 4)
                               : Big(body.constData() + pos + 4, 4);
    };
    // Whether a frame or the padding starts at the place, or the tag ends there.
    const auto boundaryAt = [&](qint64 pos) {
        return pos == body.size() ||
               (pos + headerLength <= body.size() &&
                (body[pos] == 0 || IsFrameId(body.constData() + pos, idLength)));
    };
    while (at < body.size()) {
        if (body[at] == 0) {
            // Padding is zero bytes to the end: anything else there (the audio of a tag
            // whose size says more than it holds, a frame behind the padding) is not known
            // to be the tag's.
            tag.exact_ =
                std::all_of(body.constBegin() + at, body.constEnd(), [](char c) { return c == 0; });
            break;
        }
        // Bytes that are no frame, which every reader takes for the end of the frames.
        if (at + headerLength > body.size() || !IsFrameId(body.constData() + at, idLength)) {
            tag.exact_ = false;
            break;
        }
        qint64 length = sizeAt(at, tag.major_ == 4);
        // Some writers put plain sizes in 2.4 tags: those show in the next frame's place.
        if (tag.major_ == 4) {
            const qint64 plain = sizeAt(at, false);
            const bool plainBytes = (quint8(body[at + 4]) | quint8(body[at + 5]) |
                                     quint8(body[at + 6]) | quint8(body[at + 7])) &
                                    0x80;
            if (plainBytes ||
                (!boundaryAt(at + headerLength + length) && boundaryAt(at + headerLength + plain)))
                length = plain;
        }
        if (at + headerLength + length > body.size()) {
            tag.exact_ = false; // a damaged frame: changing the tag could lose more
            break;
        }
        tag.frames_.push_back({body.mid(at, idLength), body.mid(at, headerLength + length)});
        at += headerLength + qsizetype(length);
    }
    return tag;
}

std::vector<std::size_t> Id3v2Tag::FramesOf(Field field) const
{
    struct Names {
        const char* v22;
        const char* v23;
        const char* v24;
    };
    // The year's frame changed with 2.4; a tag of either version may hold the other one.
    static constexpr std::array<Names, 6> Standard = {{{"TT2", "TIT2", "TIT2"},
                                                       {"TP1", "TPE1", "TPE1"},
                                                       {"TAL", "TALB", "TALB"},
                                                       {"TYE", "TYER", "TDRC"},
                                                       {"COM", "COMM", "COMM"},
                                                       {"TCO", "TCON", "TCON"}}};
    const Names& names = Standard[std::size_t(field)];
    std::vector<QByteArray> ids = {major_ == 2 ? names.v22 : major_ == 3 ? names.v23 : names.v24};
    if (field == Field::Year && major_ == 3)
        ids.push_back("TDRC");
    if (field == Field::Year && major_ == 4)
        ids.push_back("TYER");

    const char tagHeader[HeaderSize] = {
        'I', 'D', '3', char(major_), char(revision_), char(flags_), 0, 0, 0, 0};
    const TagLib::ID3v2::Header header(TagLib::ByteVector(tagHeader, HeaderSize));
    std::vector<std::size_t> places;
    for (const QByteArray& id : ids) {
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            if (frames_[i].id != id)
                continue;
            if (field == Field::Comment) {
                // The comment is the one without a description; the others are data of
                // other programs (iTunNORM and the like).
                const std::unique_ptr<TagLib::ID3v2::Frame> parsed(
                    TagLib::ID3v2::FrameFactory::instance()->createFrame(Vector(frames_[i].bytes),
                                                                         &header));
                const auto* comment =
                    dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(parsed.get());
                if (!comment || !comment->description().isEmpty())
                    continue;
            }
            places.push_back(i);
        }
    }
    return places;
}

QString Id3v2Tag::Text(Field field) const
{
    const std::vector<std::size_t> places = FramesOf(field);
    if (places.empty())
        return QString();
    const char tagHeader[HeaderSize] = {
        'I', 'D', '3', char(major_), char(revision_), char(flags_), 0, 0, 0, 0};
    const TagLib::ID3v2::Header header(TagLib::ByteVector(tagHeader, HeaderSize));
    const std::unique_ptr<TagLib::ID3v2::Frame> parsed(
        TagLib::ID3v2::FrameFactory::instance()->createFrame(Vector(frames_[places[0]].bytes),
                                                             &header));
    if (const auto* comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(parsed.get()))
        return FromTagString(comment->text());
    const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(parsed.get());
    if (!text)
        return QString();
    QStringList values;
    for (const TagLib::String& value : text->fieldList())
        values << FromTagString(value);
    values.removeAll(QString());
    if (values.isEmpty())
        return QString();
    if (field == Field::Year)
        return values.first().left(4); // of a time like 2004-05-01
    if (field == Field::Genre) {
        // A genre by its ID3v1 number, as TagLib hands "(17)" and "17" over.
        bool number = false;
        const int genre = values.first().toInt(&number);
        return number && genre >= 0 && genre < 256 ? GenreName(quint8(genre)) : values.first();
    }
    return values.join(QStringLiteral(" / "));
}

Id3v2Fields Id3v2Tag::Fields() const
{
    return {Text(Field::Title), Text(Field::Artist),  Text(Field::Album),
            Text(Field::Year),  Text(Field::Comment), Text(Field::Genre)};
}

QByteArray Id3v2Tag::RenderFrame(Field field, const QString& text) const
{
    // 2.2 frames are rendered as 2.3 ones, whose bodies are the same, and get 2.2's
    // shorter header below.
    static constexpr std::array<const char*, 6> Ids23 = {"TIT2", "TPE1", "TALB",
                                                         "TYER", "COMM", "TCON"};
    static constexpr std::array<const char*, 6> Ids22 = {"TT2", "TP1", "TAL", "TYE", "COM", "TCO"};
    const unsigned version = major_ == 4 ? 4 : 3;
    TagLib::ByteVector rendered;
    if (field == Field::Comment) {
        VersionedFrame<TagLib::ID3v2::CommentsFrame> frame(TagLib::String::Latin1);
        frame.SetVersion(version);
        frame.setLanguage("eng");
        frame.setText(TagString(text));
        rendered = frame.render();
    } else {
        const char* id = field == Field::Year && major_ == 4 ? "TDRC" : Ids23[std::size_t(field)];
        // Latin-1 where the text allows, else what the version offers (UTF-16 or UTF-8):
        // TagLib chooses when rendering.
        VersionedFrame<TagLib::ID3v2::TextIdentificationFrame> frame(TagLib::ByteVector(id),
                                                                     TagLib::String::Latin1);
        frame.SetVersion(version);
        frame.setText(TagString(text));
        rendered = frame.render();
    }
    QByteArray bytes = Bytes(rendered);
    if (major_ == 4 && unsynchronised_) {
        const QByteArray body = Unsynchronised(bytes.mid(HeaderSize));
        if (body.size() != bytes.size() - HeaderSize) {
            // The frame's own flag too: readers that undo the frames one by one see it.
            QByteArray header = bytes.left(HeaderSize);
            for (int i = 0; i < 4; ++i)
                header[4 + i] = char((body.size() >> (7 * (3 - i))) & 0x7F);
            header[9] = char(quint8(header[9]) | 0x02);
            bytes = header + body;
        }
    }
    if (major_ != 2)
        return bytes;
    const qint64 body = bytes.size() - HeaderSize;
    QByteArray small(Ids22[std::size_t(field)]);
    small += char(body >> 16);
    small += char(body >> 8);
    small += char(body);
    return small + bytes.mid(HeaderSize);
}

void Id3v2Tag::Replace(Field field, const QString& text)
{
    std::vector<std::size_t> places = FramesOf(field);
    std::sort(places.begin(), places.end());
    std::optional<Frame> fresh;
    if (!text.isEmpty()) {
        const QByteArray bytes = RenderFrame(field, text);
        fresh = Frame{bytes.left(major_ == 2 ? 3 : 4), bytes};
    }
    if (places.empty()) {
        if (fresh)
            frames_.push_back(*fresh);
        return;
    }
    // The first place keeps the field; a second frame of it would show the old text in
    // some players.
    std::size_t keep = places.size();
    if (fresh) {
        frames_[places[0]] = *fresh;
        keep = 1;
    } else {
        keep = 0;
    }
    for (std::size_t i = places.size(); i > keep; --i)
        frames_.erase(frames_.begin() + std::ptrdiff_t(places[i - 1]));
}

bool Id3v2Tag::Apply(const Id3v2Update& update)
{
    bool changed = false;
    const auto text = [&](Field field, const std::optional<QString>& wanted, qsizetype width) {
        if (!wanted)
            return;
        const QString now = Text(field);
        const QString value = wanted->trimmed();
        // The forms a tagger may have cut a list of values to in ID3v1.
        const QString shown = AsId3v1(value, width);
        QStringList forms = {now, QString(now).replace(QStringLiteral(" / "), QStringLiteral("/")),
                             QString(now).replace(QStringLiteral(" / "), QStringLiteral(" ")),
                             now.section(QStringLiteral(" / "), 0, 0)};
        for (const QString& form : forms) {
            if (AsId3v1(form, width) == shown)
                return;
        }
        if (field == Field::Year && !AllDigits(value))
            return; // a time frame holds digits only
        Replace(field, value);
        changed = true;
    };
    text(Field::Title, update.Title, 30);
    text(Field::Artist, update.Artist, 30);
    text(Field::Album, update.Album, 30);
    text(Field::Year, update.Year, 4);
    text(Field::Comment, update.Comment, 30);
    if (update.Genre) {
        const QString now = Text(Field::Genre);
        if (*update.Genre == 255) {
            if (!FramesOf(Field::Genre).empty()) {
                Replace(Field::Genre, QString());
                changed = true;
            }
        } else if (GenreNumberOfName(now) != *update.Genre) {
            if (const QString name = GenreName(*update.Genre); !name.isEmpty()) {
                Replace(Field::Genre, name);
                changed = true;
            }
        }
    }
    return changed;
}

QByteArray Id3v2Tag::Render(qint64 space, qint64 room) const
{
    QByteArray frames;
    for (const Frame& frame : frames_)
        frames += frame.bytes;
    const qint64 total = HeaderSize + frames.size();
    const qint64 padding = total <= space ? space - total : room;
    const qint64 body = qMin(LargestBody, frames.size() + padding);
    QByteArray bytes = QByteArrayLiteral("ID3");
    bytes += char(major_);
    bytes += char(revision_);
    bytes += char(flags_);
    for (int shift = 21; shift >= 0; shift -= 7)
        bytes += char((body >> shift) & 0x7F);
    bytes += frames;
    bytes += QByteArray(qsizetype(body - frames.size()), '\0');
    return bytes;
}

bool ReadId3v2Bytes(MusicFile& file, QByteArray& bytes)
{
    bytes.clear();
    char header[HeaderSize];
    const qint64 got = file.ReadAt(0, header, HeaderSize);
    if (got < 0)
        return false;
    const qint64 total = got == HeaderSize ? Id3v2TagSize(header, HeaderSize) : 0;
    if (total == 0 || total > file.Size())
        return true;
    QByteArray tag(qsizetype(total), Qt::Uninitialized);
    if (file.ReadAt(0, tag.data(), total) != total)
        return false;
    bytes = tag;
    return true;
}

std::optional<Id3v2Fields> ReadId3v2Fields(const QString& path)
{
    MusicFile file;
    QByteArray bytes;
    if (file.Open(path, MusicFile::Access::Read) != MusicFile::OpenResult::Opened ||
        !ReadId3v2Bytes(file, bytes) || bytes.isEmpty())
        return std::nullopt;
    const std::optional<Id3v2Tag> tag = Id3v2Tag::Parse(bytes);
    if (!tag)
        return std::nullopt;
    return tag->Fields();
}

} // namespace zel
