#pragma once

// Byte-by-byte builders for the metadata tests: frame headers, Xing frames and ID3v1
// tags, placed at exact offsets of a file.

#include <QByteArray>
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

// MPEG-1 Layer III, no CRC, 128 kbit/s, 44100 Hz, joint stereo, original.
inline const QByteArray Cbr128 = QByteArray::fromHex("fffb9044");

// `size` zero bytes with each piece written at its offset.
inline QByteArray Bytes(qsizetype size,
                        std::initializer_list<std::pair<qsizetype, QByteArray>> pieces = {})
{
    QByteArray bytes(size, '\0');
    for (const auto& [offset, piece] : pieces)
        bytes.replace(offset, piece.size(), piece);
    return bytes;
}

// A frame whose side data holds a Xing header at `xingAt` with the frame-count flag set
// and the given count bytes at xingAt + 8.
inline QByteArray XingFrame(const QByteArray& header, const QByteArray& count,
                            qsizetype xingAt = 36, qsizetype frameSize = 417)
{
    return Bytes(frameSize, {{0, header},
                             {xingAt, QByteArrayLiteral("Xing")},
                             {xingAt + 4, QByteArray::fromHex("00000001")},
                             {xingAt + 8, count}});
}

// The four big-endian bytes of a count.
inline QByteArray Count(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (24 - 8 * i));
    return bytes;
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

} // namespace zel::test
