#pragma once

// Byte-by-byte builders for the metadata tests: frame headers, runs of frames, Xing
// frames, ID3v1 and ID3v2 tags, placed at exact offsets of a file.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <initializer_list>
#include <ostream>
#include <utility>

// Lets test failures show texts and bytes readably.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << bytes.size() << " bytes: " << bytes.left(64).toHex(' ').toStdString();
}

namespace zel::test {

// MPEG-1 Layer III, no CRC, 128 kbit/s, 44100 Hz, joint stereo, original: frames of
// 417 bytes (144 * 128000 / 44100, no padding).
inline const QByteArray Cbr128 = QByteArray::fromHex("fffb9044");
inline constexpr qsizetype Cbr128Length = 417;

// `count` frames of `length` bytes, each starting with the header and filled with bytes
// that differ from frame to frame, so that a shift or a lost byte shows.
inline QByteArray Frames(int count, const QByteArray& header = Cbr128,
                         qsizetype length = Cbr128Length)
{
    QByteArray bytes;
    bytes.reserve(count * length);
    for (int i = 0; i < count; ++i) {
        QByteArray frame(length, '\0');
        frame.replace(0, header.size(), header);
        for (qsizetype j = header.size(); j < length; ++j)
            frame[j] = static_cast<char>((i * 31 + j * 7) % 251);
        bytes += frame;
    }
    return bytes;
}

// A constant-rate song of exactly `size` bytes: `start` (an encoder's first frame, tags),
// then frames of the header and length (128 kbit/s stereo unless told) to the end, the
// last one cut off where the size ends. A song
// of that size and no count is timed by its bytes only when frames stand all through it.
inline QByteArray CbrSong(qint64 size, const QByteArray& start = {},
                          const QByteArray& header = Cbr128, qsizetype length = Cbr128Length)
{
    QByteArray bytes = start + Frames(int((size - start.size()) / length) + 1, header, length);
    bytes.truncate(size);
    return bytes;
}

// Writes a sparse file of `size` bytes holding each piece at its offset; returns the path.
inline QString WriteSparse(const QString& path, qint64 size,
                           std::initializer_list<std::pair<qint64, QByteArray>> pieces)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(size))
        return QString();
    for (const auto& [offset, bytes] : pieces) {
        if (!file.seek(offset) || file.write(bytes) != bytes.size())
            return QString();
    }
    return path;
}

// `size` zero bytes with each piece written at its offset.
inline QByteArray Bytes(qsizetype size,
                        std::initializer_list<std::pair<qsizetype, QByteArray>> pieces = {})
{
    QByteArray bytes(size, '\0');
    for (const auto& [offset, piece] : pieces)
        bytes.replace(offset, piece.size(), piece);
    return bytes;
}

// The four big-endian bytes of a count.
inline QByteArray Count(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (24 - 8 * i));
    return bytes;
}

// A LAME-style first frame holding a Xing (or "Info") header with the frame count at
// `xingAt`, followed by `frames` frames of the stream.
inline QByteArray XingSong(quint32 count, int frames, const QByteArray& marker = "Xing",
                           qsizetype xingAt = 36)
{
    QByteArray first = Frames(1);
    first.replace(4, Cbr128Length - 4, QByteArray(Cbr128Length - 4, '\0'));
    first.replace(xingAt, 4, marker);
    first.replace(xingAt + 4, 4, QByteArray::fromHex("00000001"));
    first.replace(xingAt + 8, 4, Count(count));
    return first + Frames(frames);
}

// A 128-byte ID3v1 tag from raw field bytes, each padded with `pad` to its width.
struct TagFields {
    QByteArray title = {};
    QByteArray artist = {};
    QByteArray album = {};
    QByteArray year = {};
    QByteArray comment = {};
    quint8 genre = 255;
    QByteArray marker = QByteArrayLiteral("TAG");
    char pad = ' ';
};

inline QByteArray Tag(const TagFields& f)
{
    auto field = [&f](QByteArray text, qsizetype width) {
        text.truncate(width);
        return text + QByteArray(width - text.size(), f.pad);
    };
    return f.marker + field(f.title, 30) + field(f.artist, 30) + field(f.album, 30) +
           field(f.year, 4) + field(f.comment, 30) + QByteArray(1, static_cast<char>(f.genre));
}

// An ID3v2 tag of the version (2, 3 or 4) holding the frames, each given whole (header
// and body), then `padding` zero bytes.
inline QByteArray Id3v2(int major, const QByteArray& frames, qsizetype padding = 0,
                        quint8 flags = 0)
{
    const qsizetype size = frames.size() + padding;
    QByteArray tag = QByteArrayLiteral("ID3");
    tag += char(major);
    tag += '\0';
    tag += char(flags);
    for (int shift = 21; shift >= 0; shift -= 7)
        tag += char((size >> shift) & 0x7F);
    return tag + frames + QByteArray(padding, '\0');
}

// A 2.3 or 2.4 frame (a 2.2 one for a three-letter name) around the body.
inline QByteArray Id3v2Frame(const QByteArray& id, const QByteArray& body, int major = 3)
{
    const qsizetype size = body.size();
    QByteArray frame = id;
    if (id.size() == 3) {
        for (int shift = 16; shift >= 0; shift -= 8)
            frame += char((size >> shift) & 0xFF);
        return frame + body;
    }
    for (int i = 3; i >= 0; --i)
        frame += major == 4 ? char((size >> (7 * i)) & 0x7F) : char((size >> (8 * i)) & 0xFF);
    return frame + QByteArray(2, '\0') + body;
}

// A Latin-1 text frame.
inline QByteArray TextFrame(const QByteArray& id, const QByteArray& text, int major = 3)
{
    return Id3v2Frame(id, '\0' + text, major);
}

} // namespace zel::test
