#pragma once

// The analysis steps behind Mp3Info, kept apart so that tests can feed them frame
// headers the frame search itself would never hand over.

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <optional>

namespace zel {

// The MPEG values of Mp3Info, at their reset values when default-constructed.
struct MpegInfo {
    qint32 FileBytes = 0;
    qint16 Seconds = 0;
    qint16 MpegVersion = 0; // 1, 2, 25 (for 2.5) or 0
    qint16 LayerVersion = 0;
    qint16 kbits = 0;
    qint32 Frames = 0;
    qint32 Hz = 0;
    QString Mode;
    QString PrivateBit;
    QString CrCs;
    QString Copyrighted;
    QString Original;
    QString EMPHASIS;
    qint16 CHANNELS = 0;
    QString InfoString;
};

using FrameHeader = std::array<quint8, 4>;

// How many offsets from the start of the file are tried as a frame start; the last one
// needs one byte more for its second sync byte.
inline constexpr qsizetype FrameSearchOffsets = 5000;
// From a frame start, the last byte the analysis reads is the Xing frame count's.
inline constexpr qsizetype FrameBytesUsed = 48;

// The four bytes as "0" and "1", most significant bit first, with the zeros before the
// first set bit left out: 32 characters whenever the first byte's top bit is set, the
// empty text for four zero bytes.
QString BytesToBits(const FrameHeader& bytes);

// The binary number the "1" characters of the text stand for; any other character counts
// as 0 and the empty text gives 0. Empty when the value does not fit a signed 32-bit
// number.
std::optional<qint32> BitsToNumber(QStringView bits);

// The first offset below FrameSearchOffsets where an MPEG-1 Layer III frame sync (0xFF,
// then 0xFA or 0xFB) starts within the `size` bytes given; -1 when there is none.
qsizetype FindLayer3Frame(const char* data, qsizetype size);

// Decodes a frame header into `info`, whose FileBytes and Frames are already set: the
// fields, rate, bit rate, play length and InfoString. A version or layer without a table
// ends the decoding early and leaves the later values at their reset values.
void DecodeFrameHeader(const FrameHeader& header, MpegInfo& info);

// A byte count as "999 bytes", "1.0 KB", "0.98 MB" or "0.95 GB"; "" for a negative
// count, one that falls between the ranges, or one that is not finite.
QString FormatFileSizeText(double bytes);

} // namespace zel
