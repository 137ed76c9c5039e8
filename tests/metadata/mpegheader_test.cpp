#include "metadata/mpegheader.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zel {
namespace {

FrameHeader Header(quint8 b1, quint8 b2, quint8 b3, quint8 b4)
{
    return {b1, b2, b3, b4};
}

TEST(BitsTest, BytesToBitsLeavesOutLeadingZerosOnly)
{
    EXPECT_EQ(BytesToBits(Header(0xFF, 0xFB, 0x90, 0x44)),
              QStringLiteral("11111111111110111001000001000100"));
    EXPECT_EQ(BytesToBits(Header(0, 0, 0, 0)), QString());
    EXPECT_EQ(BytesToBits(Header(0, 0, 0, 5)), QStringLiteral("101"));
    EXPECT_EQ(BytesToBits(Header(0x01, 0x00, 0x00, 0x00)),
              QStringLiteral("1000000000000000000000000"));
}

TEST(BitsTest, BitsToNumber)
{
    EXPECT_EQ(BitsToNumber(u""), 0);
    EXPECT_EQ(BitsToNumber(u"101"), 5);
    EXPECT_EQ(BitsToNumber(u"1x1"), 5); // other characters count as 0
    EXPECT_EQ(BitsToNumber(u"0001"), 1);
    EXPECT_EQ(BitsToNumber(QString(31, QLatin1Char('1'))), std::numeric_limits<qint32>::max());
    EXPECT_EQ(BitsToNumber(QStringLiteral("1") + QString(31, QLatin1Char('0'))), std::nullopt);
    // The Xing count goes through both: the big-endian value of its bytes.
    EXPECT_EQ(BitsToNumber(BytesToBits(Header(0x00, 0x00, 0x1F, 0x40))), 8000);
}

TEST(FrameSearchTest, AcceptsOnlyMpeg1Layer3Sync)
{
    struct Case {
        QByteArray bytes;
        qsizetype expected;
    };
    const Case cases[] = {
        {QByteArray::fromHex("fffb"), 0},
        {QByteArray::fromHex("00fffa"), 1},
        {QByteArray::fromHex("fff3fffb"), 2},  // MPEG-2 is passed over
        {QByteArray::fromHex("fffcfffd"), -1}, // so are Layers I and II
        {QByteArray::fromHex("00ff"), -1},     // no second byte
        {QByteArray(), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindLayer3Frame(c.bytes.constData(), c.bytes.size()), c.expected)
            << c.bytes.toHex().toStdString();
}

TEST(FrameSearchTest, LastOffsetSearchedIs4999)
{
    QByteArray bytes(5100, '\0');
    bytes[4999] = char(0xFF);
    bytes[5000] = char(0xFB);
    EXPECT_EQ(FindLayer3Frame(bytes.constData(), 5001), 4999);
    bytes[4999] = 0;
    bytes[5000] = char(0xFF);
    bytes[5001] = char(0xFB);
    EXPECT_EQ(FindLayer3Frame(bytes.constData(), bytes.size()), -1);
}

TEST(DecodeFrameHeaderTest, ConstantRateWorkedValues)
{
    MpegInfo info;
    info.FileBytes = 4000000;
    DecodeFrameHeader(Header(0xFF, 0xFB, 0x90, 0x44), info);
    EXPECT_EQ(info.MpegVersion, 1);
    EXPECT_EQ(info.LayerVersion, 3);
    EXPECT_EQ(info.kbits, 128);
    EXPECT_EQ(info.Hz, 44100);
    EXPECT_EQ(info.Seconds, 250);
    EXPECT_EQ(info.Mode, QStringLiteral("Joint Stereo"));
    EXPECT_EQ(info.CHANNELS, 2);
    EXPECT_EQ(info.CrCs, QStringLiteral("No"));
    EXPECT_EQ(info.Original, QStringLiteral("Yes"));
    EXPECT_EQ(info.Copyrighted, QStringLiteral("No"));
    EXPECT_EQ(info.PrivateBit, QStringLiteral("No"));
    EXPECT_EQ(info.EMPHASIS, QStringLiteral("None"));
    EXPECT_EQ(info.InfoString, QStringLiteral("Size: 4000000 bytes\r\nLength: 250 seconds\r\n"
                                              "MPEG 1.0 layer 3\r\n128kbit, 0 frames\r\n"
                                              "44100hz Joint Stereo\r\nPrivate: No\r\n"
                                              "CRCs: No\r\nCopyrighted: No\r\nOriginal: Yes\r\n"
                                              "Emphasis: None"));
}

TEST(DecodeFrameHeaderTest, FieldsAndLengths)
{
    struct Case {
        const char* name;
        FrameHeader header;
        qint32 fileBytes;
        qint16 seconds;
        qint16 kbits;
        qint32 hz;
        const char* mode;
        const char* crc;
        const char* privateBit;
        const char* copyrighted;
        const char* original;
        const char* emphasis;
    };
    const Case cases[] = {
        {"tag bytes count in the length", Header(0xFF, 0xFB, 0x90, 0x44), 4000128, 250, 128, 44100,
         "Joint Stereo", "No", "No", "No", "Yes", "None"},
        {"bitrate index 0", Header(0xFF, 0xFB, 0x00, 0x44), 4000000, 0, 0, 44100, "Joint Stereo",
         "No", "No", "No", "Yes", "None"},
        {"bitrate index 15", Header(0xFF, 0xFB, 0xF0, 0x00), 4000000, 0, 0, 44100, "Stereo", "No",
         "No", "No", "No", "None"},
        {"sampling index 3", Header(0xFF, 0xFB, 0x9C, 0x44), 4000000, 250, 128, 0, "Joint Stereo",
         "No", "No", "No", "Yes", "None"},
        {"length above 32767 s", Header(0xFF, 0xFB, 0x90, 0x44), 600000000, 0, 128, 44100,
         "Joint Stereo", "No", "No", "No", "Yes", "None"},
        {"32767 s still fits", Header(0xFF, 0xFB, 0x90, 0x44), 524272000, 32767, 128, 44100,
         "Joint Stereo", "No", "No", "No", "Yes", "None"},
        {"CRC, private, copyright, 48000 Hz, dual", Header(0xFF, 0xFA, 0xB7, 0x89), 100000, 4, 192,
         48000, "Dual Channel", "Yes", "Yes", "Yes", "No", "50/15"},
        {"single channel, 32000 Hz, CCITT", Header(0xFF, 0xFB, 0x18, 0xC3), 40000, 10, 32, 32000,
         "Single Channel", "No", "No", "No", "No", "CCITT J 17"},
        {"reserved emphasis", Header(0xFF, 0xFB, 0x10, 0x02), 0, 0, 32, 44100, "Stereo", "No", "No",
         "No", "No", "Reserved"},
    };
    for (const Case& c : cases) {
        MpegInfo info;
        info.FileBytes = c.fileBytes;
        DecodeFrameHeader(c.header, info);
        EXPECT_EQ(info.Seconds, c.seconds) << c.name;
        EXPECT_EQ(info.kbits, c.kbits) << c.name;
        EXPECT_EQ(info.Hz, c.hz) << c.name;
        EXPECT_EQ(info.Mode, QLatin1StringView(c.mode)) << c.name;
        EXPECT_EQ(info.CHANNELS, QLatin1StringView(c.mode) == "Single Channel" ? 1 : 2) << c.name;
        EXPECT_EQ(info.CrCs, QLatin1StringView(c.crc)) << c.name;
        EXPECT_EQ(info.PrivateBit, QLatin1StringView(c.privateBit)) << c.name;
        EXPECT_EQ(info.Copyrighted, QLatin1StringView(c.copyrighted)) << c.name;
        EXPECT_EQ(info.Original, QLatin1StringView(c.original)) << c.name;
        EXPECT_EQ(info.EMPHASIS, QLatin1StringView(c.emphasis)) << c.name;
        EXPECT_FALSE(info.InfoString.isEmpty()) << c.name;
    }
}

TEST(DecodeFrameHeaderTest, FreeFormatLineBeginsWithZero)
{
    MpegInfo info;
    info.FileBytes = 1000;
    DecodeFrameHeader(Header(0xFF, 0xFB, 0x00, 0x44), info);
    EXPECT_EQ(info.InfoString.split(QStringLiteral("\r\n")).value(3),
              QStringLiteral("0kbit, 0 frames"));
}

TEST(DecodeFrameHeaderTest, FramesAppearButDoNotTime)
{
    MpegInfo info;
    info.FileBytes = 4000000;
    info.Frames = 8000;
    DecodeFrameHeader(Header(0xFF, 0xFB, 0x90, 0x44), info);
    EXPECT_EQ(info.Seconds, 250);
    EXPECT_TRUE(info.InfoString.contains(QStringLiteral("\r\n128kbit, 8000 frames\r\n")));
}

// Headers the frame search never hands over still follow the tables, the table key and
// the early ends.
TEST(DecodeFrameHeaderTest, OtherVersionsAndLayers)
{
    struct Case {
        const char* name;
        FrameHeader header;
        qint16 version;
        qint16 layer;
        qint16 kbits;
        qint32 hz;
        const char* infoLine3; // "" when the decoding ends before InfoString
        const char* original;
    };
    const Case cases[] = {
        {"MPEG-1 Layer I", Header(0xFF, 0xFF, 0xE0, 0x04), 1, 1, 448, 44100, "MPEG 1.0 layer 1",
         "Yes"},
        {"MPEG-1 Layer II", Header(0xFF, 0xFD, 0xA0, 0x04), 1, 2, 192, 44100, "MPEG 1.0 layer 2",
         "Yes"},
        {"MPEG-2 Layer III", Header(0xFF, 0xF3, 0x80, 0x04), 2, 3, 64, 22050, "MPEG 2.0 layer 3",
         "Yes"},
        {"MPEG-2 Layer I", Header(0xFF, 0xF7, 0x94, 0x04), 2, 1, 144, 24000, "MPEG 2.0 layer 1",
         "Yes"},
        {"MPEG 2.5 Layer I (key 251)", Header(0xFF, 0xE7, 0xE8, 0x04), 25, 1, 256, 16000,
         "MPEG 25.0 layer 1", "Yes"},
        {"MPEG 2.5 Layer III (key 253)", Header(0xFF, 0xE3, 0xE0, 0x04), 25, 3, 160, 22050,
         "MPEG 25.0 layer 3", "Yes"},
        {"reserved version ends after the rate", Header(0xFF, 0xEB, 0x90, 0x04), 0, 3, 0, 0, "",
         ""},
        {"reserved layer: no table, kbits 1", Header(0xFF, 0xF9, 0x90, 0x04), 1, 0, 1, 44100, "",
         ""},
        {"four zero bytes", Header(0, 0, 0, 0), 25, 0, 1, 22050, "", ""},
        // Leading zeros left out move every field: version 3, layer 0, rate index 1.
        {"first byte's top bit clear", Header(0x0F, 0xFB, 0x90, 0x44), 1, 0, 1, 48000, "", ""},
    };
    for (const Case& c : cases) {
        MpegInfo info;
        info.FileBytes = 100000;
        DecodeFrameHeader(c.header, info);
        EXPECT_EQ(info.MpegVersion, c.version) << c.name;
        EXPECT_EQ(info.LayerVersion, c.layer) << c.name;
        EXPECT_EQ(info.kbits, c.kbits) << c.name;
        EXPECT_EQ(info.Hz, c.hz) << c.name;
        EXPECT_EQ(info.Original, QLatin1StringView(c.original)) << c.name;
        EXPECT_EQ(info.InfoString.split(QStringLiteral("\r\n")).value(2),
                  QLatin1StringView(c.infoLine3))
            << c.name;
        if (*c.infoLine3 == '\0') {
            EXPECT_EQ(info.Seconds, 0) << c.name;
        }
    }
}

TEST(FormatFileSizeTest, RangesAndPatterns)
{
    struct Case {
        double bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 bytes"},
        {999, "999 bytes"},
        {999.5, ""}, // between two ranges
        {1000, "1.0 KB"},
        {1536, "1.5 KB"},
        {1023999, "1000.0 KB"},
        {1023999.5, ""},
        {1024000, "0.98 MB"},
        {1048576, "1.0 MB"},
        {1572864, "1.5 MB"},
        {4000000, "3.81 MB"},
        {1024000000, "0.95 GB"},
        {5.0 * 1024 * 1024 * 1024, "5.0 GB"},
        {-1, ""},
        {std::nan(""), ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFileSizeText(c.bytes), QLatin1StringView(c.text)) << c.bytes;
}

} // namespace
} // namespace zel
