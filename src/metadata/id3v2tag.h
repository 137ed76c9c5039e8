#pragma once

// The ID3v2 tag at the start of a song, as the tag writers keep it in step with the ID3v1
// tag they write: the six fields the program shows (title, artist, album, year, comment,
// genre) are read through TagLib, a changed one is rendered by TagLib into a frame that
// takes the old frame's place, and every other frame (pictures, lyrics, replay gain, ...)
// stays byte for byte. Versions 2.2, 2.3 and 2.4 keep their version.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace zel {

// The six fields as the tag holds them: whole texts, not cut to ID3v1's widths.
struct Id3v2Fields {
    QString Title = {};
    QString Artist = {};
    QString Album = {};
    QString Year = {};    // the year of the recording time
    QString Comment = {}; // of the comment frame without a description
    QString Genre = {};   // the genre's name

    bool operator==(const Id3v2Fields&) const = default;
};

// What a write of the ID3v1 tag asks of the ID3v2 tag. Each field given is brought in
// step: a frame whose text already reads as the given text does in ID3v1 (Windows-1252,
// cut to the field's width, without its outer spaces) is left as it is, so a long or
// non-Latin title that ID3v1 can only shorten survives; any other is replaced by the
// given text, or removed for an empty text. A year that is not a number is left alone.
struct Id3v2Update {
    std::optional<QString> Title = {};
    std::optional<QString> Artist = {};
    std::optional<QString> Album = {};
    std::optional<QString> Year = {};
    std::optional<QString> Comment = {};
    std::optional<quint8> Genre = {}; // 255 removes the genre

    bool IsEmpty() const { return !Title && !Artist && !Album && !Year && !Comment && !Genre; }
};

// The ID3v1 genre number of a genre's name, in any letter case, as the program's lists or
// TagLib spell it; 255 for a name neither knows. A changed genre goes into ID3v2 under its
// standard name, never the tag editor's own spelling.
quint8 GenreNumberOfName(const QString& name);

// A whole tag (header, frames, padding, footer), parsed far enough to change some frames
// and keep the others as they are.
class Id3v2Tag {
public:
    // Nothing when the bytes are no tag: cut short, or a compressed 2.2 tag. Every frame
    // is kept whatever its name (lower case, a 2.2 name inside a 2.3 tag, one nobody
    // knows). A 2.3 or 2.2 tag unsynchronised as a whole is read back to plain bytes; an
    // extended header and a footer are dropped.
    static std::optional<Id3v2Tag> Parse(const QByteArray& bytes);

    // Whether every byte of the tag was read as a frame or as zero padding: false for a
    // damaged frame, bytes that are no frame, or padding that is not zero (a size that
    // runs into the audio). Only an exact tag may be written again; the frames read before
    // the fault still tell the fields.
    bool Exact() const { return exact_; }

    int MajorVersion() const { return major_; }
    Id3v2Fields Fields() const;

    // Brings the given fields in step; false when every one already was.
    bool Apply(const Id3v2Update& update);

    // The tag's bytes. When they fit in `space` bytes, zero padding fills them up to it,
    // so that the tag can take the old one's place; else `room` bytes of padding follow,
    // for the edits after this one.
    QByteArray Render(qint64 space, qint64 room) const;

private:
    enum class Field { Title, Artist, Album, Year, Comment, Genre };
    struct Frame {
        QByteArray id;    // as the version spells it: "TT2", "TIT2"
        QByteArray bytes; // header and body, as the tag holds them
    };

    // The places of the frames that hold a field, the standard frame's first.
    std::vector<std::size_t> FramesOf(Field field) const;
    QString Text(Field field) const;
    QByteArray RenderFrame(Field field, const QString& text) const;
    // Puts the text in the field's frame, or removes it for an empty text.
    void Replace(Field field, const QString& text);

    int major_ = 4;
    quint8 revision_ = 0;
    quint8 flags_ = 0;
    bool unsynchronised_ = false; // a 2.4 tag unsynchronised as a whole
    bool exact_ = true;
    std::vector<Frame> frames_;
};

class MusicFile;

// Reads the ID3v2 tag the open file begins with into `bytes`: empty when it begins with
// none, or with one that runs past its end. False when a read failed.
bool ReadId3v2Bytes(MusicFile& file, QByteArray& bytes);

// The fields of the ID3v2 tag the file begins with; nothing when it begins with none that
// can be read. Reads the tag and nothing else.
std::optional<Id3v2Fields> ReadId3v2Fields(const QString& path);

} // namespace zel
