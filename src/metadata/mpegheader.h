#pragma once

// The frame header tables behind both song readers, kept apart so that tests can feed
// them headers no file search would hand over.

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <optional>
#include <utility>

namespace zel {

// The MPEG values of Mp3Info, at their reset values when default-constructed.
struct MpegInfo {
    qint64 FileBytes = 0;
    qint32 Seconds = 0;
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

// A frame header as the MPEG audio standard reads it: MPEG 1, 2 and 2.5, Layers I to III.
struct MpegFrame {
    FrameHeader Header{};
    qint16 Version = 0;    // 1, 2 or 25
    qint16 Layer = 0;      // 1, 2 or 3
    qint32 BitRate = 0;    // kbit/s
    qint32 SampleRate = 0; // Hz
    int Channels = 0;
    int SamplesPerFrame = 0;
    qint64 Length = 0;    // bytes of the whole frame, header and padding included
    bool Crc = false;     // a 16-bit CRC follows the header
    int SideInfoSize = 0; // Layer III side information, which a Xing header follows
    // A free-format stream's frame length without its padding, which only the distance
    // between two frames tells; 0 for a stream of the bit rate table.
    qint64 FreeFormatLength = 0;

    // Whether another frame belongs to the same stream: the same version, layer and rate.
    bool SameStream(const MpegFrame& other) const
    {
        return Version == other.Version && Layer == other.Layer && SampleRate == other.SampleRate;
    }

    // Whether another frame's header agrees in every bit an encoder keeps through a
    // stream: sync, version, layer, sampling rate, channel mode, copyright, original and
    // emphasis. Only the bit rate, padding, CRC, private bit and mode extension may change.
    bool SameHeaderBits(const MpegFrame& other) const
    {
        const auto kept = [](const FrameHeader& h) {
            return quint32(h[0]) << 24 | quint32(h[1] & 0xFE) << 16 | quint32(h[2] & 0x0C) << 8 |
                   quint32(h[3] & 0xCF);
        };
        return kept(Header) == kept(other.Header);
    }
};

// The frame the four bytes begin, or nothing when they are no frame header or one whose
// length cannot be known: no sync, a reserved version, layer or sampling rate, a forbidden
// bit rate index, or a free-format one without `freeFormatLength` (the length without
// padding that the stream's frames were found to have).
std::optional<MpegFrame> ParseFrameHeader(const FrameHeader& bytes, qint64 freeFormatLength = 0);

// The lowest and the highest bit rate of the frame's table (its version and layer), in
// kbit/s; a free-format frame's own rate for both.
std::pair<qint32, qint32> BitRateRange(const MpegFrame& frame);

// The four bytes as "0" and "1", most significant bit first, with the zeros before the
// first set bit left out: 32 characters whenever the first byte's top bit is set, the
// empty text for four zero bytes.
QString BytesToBits(const FrameHeader& bytes);

// The binary number the "1" characters of the text stand for; any other character counts
// as 0 and the empty text gives 0. Empty when the value does not fit a signed 32-bit
// number.
std::optional<qint32> BitsToNumber(QStringView bits);

// Decodes a frame header's fields into `info` through the property tables: version,
// layer, mode, emphasis, channels, sampling rate, the header's bit rate and the flags. A
// version or layer without a table ends the decoding early and leaves the later values at
// their reset values. The play length and InfoString are the caller's.
void DecodeFrameHeader(const FrameHeader& header, MpegInfo& info);

// The ten-line summary of the values, lines joined by CR LF.
QString MpegInfoString(const MpegInfo& info);

// A byte count as "999 bytes", "1.0 KB", "0.98 MB" or "0.95 GB"; "" for a negative
// count, one that falls between the ranges, or one that is not finite.
QString FormatFileSizeText(double bytes);

} // namespace zel
