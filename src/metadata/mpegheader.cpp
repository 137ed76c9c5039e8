/*
 * Turns the four bytes of an MPEG audio frame header into numbers and display texts.
 * DecodeFrameHeader fills an MpegInfo for display and accepts any four bytes, while
 * ParseFrameHeader takes only a header whose frame length can be worked out and returns what is
 * needed to step to the next frame. Both index the same version, layer and rate tables with the
 * raw header fields. MpegInfoString then formats an MpegInfo, including values such as the play
 * length that the decoding does not set. No state is kept between calls.
 */
#include "metadata/mpegheader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace zel {

namespace {

// Indexed by the raw two-bit fields, which do not run in number order: version bits 3 mean MPEG 1
// and 0 mean 2.5, layer bits 3 mean Layer I. A 0 entry marks the reserved pattern.
constexpr std::array<qint16, 4> VersionTable = {25, 0, 2, 1};
constexpr std::array<qint16, 4> LayerTable = {0, 3, 2, 1};

// The texts are literals, so handing them out copies no characters.
QString ModeText(int field)
{
    switch (field) {
    case 0:
        return QStringLiteral("Stereo");
    case 1:
        return QStringLiteral("Joint Stereo");
    case 2:
        return QStringLiteral("Dual Channel");
    default:
        return QStringLiteral("Single Channel");
    }
}

QString EmphasisText(int field)
{
    switch (field) {
    case 0:
        return QStringLiteral("None");
    case 1:
        return QStringLiteral("50/15");
    case 2:
        return QStringLiteral("Reserved");
    default:
        return QStringLiteral("CCITT J 17");
    }
}

constexpr std::array<qint32, 3> RatesVersion1 = {44100, 48000, 32000};
constexpr std::array<qint32, 3> RatesVersion2 = {22050, 24000, 16000};
constexpr std::array<qint32, 3> RatesVersion25 = {11025, 12000, 8000};

using BitRateRow = std::array<qint16, 15>;
// Rates in kbit/s by the header's four-bit index. Entry 0 stands for free format, and the
// forbidden index 15 has no entry, so it must be ruled out before a row is indexed.
constexpr BitRateRow Mpeg1Layer1 = {0,   32,  64,  96,  128, 160, 192, 224,
                                    256, 288, 320, 352, 384, 416, 448};
constexpr BitRateRow Mpeg1Layer2 = {0,   32,  48,  56,  64,  80,  96, 112,
                                    128, 160, 192, 224, 256, 320, 384};
constexpr BitRateRow Mpeg1Layer3 = {0,   32,  40,  48,  56,  64,  80, 96,
                                    112, 128, 160, 192, 224, 256, 320};
constexpr BitRateRow Mpeg2Layer1 = {0,   32,  48,  56,  64,  80,  96, 112,
                                    128, 144, 160, 176, 192, 224, 256};
constexpr BitRateRow Mpeg2Layer23 = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

// The table key is the version's digits followed by the layer's, so MPEG 2.5 Layer I is 251.
const BitRateRow* BitRateRowFor(int key)
{
    // A reserved layer or version leaves a key such as 10 or 3, which has no row and gives null.
    switch (key) {
    case 11:
        return &Mpeg1Layer1;
    case 12:
        return &Mpeg1Layer2;
    case 13:
        return &Mpeg1Layer3;
    case 21:
    case 251:
        return &Mpeg2Layer1;
    case 22:
    case 23:
    case 252:
    case 253:
        return &Mpeg2Layer23;
    default:
        return nullptr;
    }
}

// A field of the header bit text by its 1-based positions. When leading zeros were left
// out, positions past the end give fewer characters or none, and so smaller values.
int Field(const QString& bits, qsizetype position, qsizetype width)
{
    if (position > bits.size())
        return 0;
    // The width is cut at the end of the text: two bits asked for at position 20 of a 20-character
    // text give one digit, so 0 or 1.
    return BitsToNumber(QStringView(bits).mid(position - 1, width)).value_or(0);
}

QString YesNo(int bit, int yesValue)
{
    return bit == yesValue ? QStringLiteral("Yes") : QStringLiteral("No");
}

// The summary is all ASCII; it is put together in one buffer and converted once, as the
// name tools build it for every song of a folder.
class InfoText {
public:
    InfoText& operator<<(const char* text)
    {
        const std::size_t length = std::strlen(text);
        // Nothing here checks for room, so whoever adds to the summary must enlarge the buffer
        // with it.
        std::memcpy(buffer_ + used_, text, length);
        used_ += length;
        return *this;
    }
    InfoText& operator<<(const QString& text)
    {
        // Keeps the low eight bits of each character, which is enough only for the ASCII texts of
        // the summary.
        for (const QChar c : text)
            buffer_[used_++] = static_cast<char>(c.unicode());
        return *this;
    }
    InfoText& operator<<(qint64 number)
    {
        used_ = std::to_chars(buffer_ + used_, buffer_ + sizeof buffer_, number).ptr - buffer_;
        return *this;
    }
    QString Text() const { return QString::fromLatin1(buffer_, qsizetype(used_)); }

private:
    // Ten fixed texts, six numbers of at most twenty characters and the longest mode.
    char buffer_[320];
    std::size_t used_ = 0;
};

} // namespace

QString MpegInfoString(const MpegInfo& info)
{
    InfoText text;
    text << "Size: " << info.FileBytes << " bytes\r\n";
    text << "Length: " << info.Seconds << " seconds\r\n";
    // "#.0": no leading zero below 1.
    text << "MPEG ";
    // Version 0 thus reads "MPEG .0", and 2.5, held as 25, reads "MPEG 25.0".
    if (info.MpegVersion != 0)
        text << info.MpegVersion;
    text << ".0 layer " << info.LayerVersion << "\r\n";
    text << info.kbits << "kbit, " << info.Frames << " frames\r\n";
    text << info.Hz << "hz " << info.Mode << "\r\n";
    text << "Private: " << info.PrivateBit << "\r\n";
    text << "CRCs: " << info.CrCs << "\r\n";
    text << "Copyrighted: " << info.Copyrighted << "\r\n";
    text << "Original: " << info.Original << "\r\n";
    text << "Emphasis: " << info.EMPHASIS;
    return text.Text();
}

namespace {

// "##0.0#": rounded to two decimals, a second decimal of 0 left out.
QString OneOrTwoDecimals(double value)
{
    // At most one zero goes, so a decimal always remains: 1.00 becomes 1.0, 1.50 becomes 1.5 and
    // 1.05 stays.
    QString text = QString::number(value, 'f', 2);
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

} // namespace

QString BytesToBits(const FrameHeader& bytes)
{
    QString bits;
    bits.reserve(32);
    for (const quint8 byte : bytes) {
        // Zeros are skipped across byte borders until the first set bit: the bytes 00 05 00 00
        // give "101" and sixteen zeros, 19 characters.
        for (int bit = 7; bit >= 0; --bit) {
            if (byte & (1u << bit))
                bits += QLatin1Char('1');
            else if (!bits.isEmpty())
                bits += QLatin1Char('0');
        }
    }
    return bits;
}

std::optional<qint32> BitsToNumber(QStringView bits)
{
    qint64 value = 0;
    const qsizetype n = bits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (bits[i] != QLatin1Char('1'))
            continue;
        const qsizetype power = n - 1 - i;
        // A set bit worth 2^31 or more cannot fit the result. Leaving here also keeps the shift
        // below within 64 bits, however long the text is.
        if (power > 30)
            return std::nullopt;
        value += qint64(1) << power;
    }
    if (value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

// A sampling index of 3 or a bit rate index of 15 assigns nothing, so `info` should arrive at its
// reset values or it keeps an earlier header's Hz or kbits.
void DecodeFrameHeader(const FrameHeader& header, MpegInfo& info)
{
    // With the first bit set the bit text has all 32 characters, and its fields are the
    // header's own bits: read straight from them, as every found frame's are. Only other
    // bytes need the text, whose left-out zeros move the fields.
    const bool full = header[0] & 0x80;
    const QString bits = full ? QString() : BytesToBits(header);
    const quint32 word = quint32(header[0]) << 24 | quint32(header[1]) << 16 |
                         quint32(header[2]) << 8 | quint32(header[3]);
    const auto field = [&](qsizetype position, qsizetype width) {
        // Position 1 is the word's top bit, so the version at position 12, width 2, is shifted
        // down by 19. For FF FB 90 00 that gives 3, MPEG 1.
        if (full)
            return int((word >> (33 - position - width)) & ((1u << width) - 1));
        return Field(bits, position, width);
    };

    info.MpegVersion = VersionTable[field(12, 2)];
    info.LayerVersion = LayerTable[field(14, 2)];
    const int mode = field(25, 2);
    info.Mode = ModeText(mode);
    info.EMPHASIS = EmphasisText(field(31, 2));
    info.CHANNELS = mode == 3 ? 1 : 2;

    const std::array<qint32, 3>* rates = nullptr;
    if (info.MpegVersion == 1)
        rates = &RatesVersion1;
    else if (info.MpegVersion == 2)
        rates = &RatesVersion2;
    else if (info.MpegVersion == 25)
        rates = &RatesVersion25;
    if (!rates) {
        info.Hz = 0;
        return;
    }
    const int rateIndex = field(21, 2);
    if (rateIndex < 3)
        info.Hz = (*rates)[rateIndex];

    // The version's digits followed by the layer's: 13, 21, 253.
    const BitRateRow* row = BitRateRowFor(info.MpegVersion * 10 + info.LayerVersion);
    // Only a reserved layer arrives here without a row. kbits becomes 1, not 0, and the four flags
    // are not set, though Hz, mode and emphasis already are.
    if (!row) {
        info.kbits = 1;
        return;
    }
    const int rateIndexOfBits = field(17, 4);
    if (rateIndexOfBits < 15)
        info.kbits = (*row)[rateIndexOfBits];

    info.Original = YesNo(field(30, 1), 1);
    info.Copyrighted = YesNo(field(29, 1), 1);
    info.PrivateBit = YesNo(field(24, 1), 1);
    // The CRC bit is inverted: 0 means that a CRC is present.
    info.CrCs = YesNo(field(16, 1), 0);
}

std::optional<MpegFrame> ParseFrameHeader(const FrameHeader& bytes, qint64 freeFormatLength)
{
    // The sync is eleven set bits, not twelve, because MPEG 2.5 clears the twelfth, which is the
    // upper version bit.
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int versionBits = (bytes[1] >> 3) & 0x03;
    const int layerBits = (bytes[1] >> 1) & 0x03;
    const int rateIndex = bytes[2] >> 4;
    const int sampleIndex = (bytes[2] >> 2) & 0x03;
    const bool freeFormat = rateIndex == 0;
    // These refusals also guard the lookups below: index 15 and sampling index 3 lie past their
    // tables, and a reserved layer has no row to dereference.
    if (versionBits == 1 || layerBits == 0 || (freeFormat && freeFormatLength <= 0) ||
        rateIndex == 15 || sampleIndex == 3)
        return std::nullopt;

    MpegFrame frame;
    frame.Header = bytes;
    frame.Version = VersionTable[versionBits];
    frame.Layer = LayerTable[layerBits];
    frame.SampleRate = frame.Version == 1   ? RatesVersion1[sampleIndex]
                       : frame.Version == 2 ? RatesVersion2[sampleIndex]
                                            : RatesVersion25[sampleIndex];
    frame.Channels = (bytes[3] >> 6) == 3 ? 1 : 2;
    frame.Crc = (bytes[1] & 0x01) == 0;
    const bool lowRates = frame.Version != 1;
    const qint64 padding = (bytes[2] >> 1) & 0x01;
    // Layer III at the lower rates carries half the samples in each frame.
    frame.SamplesPerFrame = frame.Layer == 1 ? 384 : frame.Layer == 3 && lowRates ? 576 : 1152;
    // Layer I counts its length in four-byte slots.
    const qint64 slot = frame.Layer == 1 ? 4 : 1;
    if (freeFormat) {
        frame.FreeFormatLength = freeFormatLength;
        frame.Length = freeFormatLength + padding * slot;
        // The rate is worked back from the length: 417 bytes at 44100 Hz with 1152 samples give
        // 127.7, rounded to 128 kbit/s.
        frame.BitRate = qint32(std::lround(double(freeFormatLength) * 8 * frame.SampleRate /
                                           frame.SamplesPerFrame / 1000));
    } else {
        const BitRateRow* row = BitRateRowFor(frame.Version * 10 + frame.Layer);
        frame.BitRate = (*row)[rateIndex];
        const qint64 bits = qint64(frame.BitRate) * 1000;
        frame.Length =
            (frame.SamplesPerFrame / 8 / slot * bits / frame.SampleRate + padding) * slot;
    }
    // Filled in for every layer, but meaningful only where Layer is 3.
    frame.SideInfoSize =
        lowRates ? (frame.Channels == 1 ? 9 : 17) : (frame.Channels == 1 ? 17 : 32);
    return frame;
}

std::pair<qint32, qint32> BitRateRange(const MpegFrame& frame)
{
    const BitRateRow* row = BitRateRowFor(frame.Version * 10 + frame.Layer);
    if (frame.FreeFormatLength > 0 || !row)
        return {frame.BitRate, frame.BitRate};
    // Entry 0 is the free-format mark, so the lowest rate is entry 1: MPEG 1 Layer III gives 32
    // and 320.
    return {row->at(1), row->back()};
}

QString FormatFileSizeText(double bytes)
{
    // Infinity would otherwise pass the last range test and be shown in GB.
    if (!std::isfinite(bytes))
        return QString();
    if (bytes >= 0 && bytes <= 999)
        return QString::number(bytes, 'g', 16) + QLatin1StringView(" bytes");
    // Each unit begins at 1000 of the one below, yet the divisor is 1024: 1000 bytes are 0.98,
    // shown as "1.0 KB", and 1023999 bytes show as "1000.0 KB".
    if (bytes >= 1000 && bytes <= 1023999)
        return QString::number(bytes / 1024, 'f', 1) + QLatin1StringView(" KB");
    if (bytes >= 1024000 && bytes <= 1023999999)
        return OneOrTwoDecimals(bytes / (1024.0 * 1024.0)) + QLatin1StringView(" MB");
    if (bytes >= 1024000000)
        return OneOrTwoDecimals(bytes / (1024.0 * 1024.0 * 1024.0)) + QLatin1StringView(" GB");
    return QString();
}

} // namespace zel
