/*
 * Checks the decoding of four-byte MPEG audio headers against values worked out by hand. Two
 * decoders take the same bytes: ParseFrameHeader is strict and gives an empty optional for a
 * header whose frame length cannot be known, while DecodeFrameHeader fills an MpegInfo as far as
 * the bits allow. MpegInfoString then turns that MpegInfo into text, together with the size,
 * length and frame count its caller has set. The bit-string helpers and the size formatter are
 * checked on their own. The tests share no state, so their order does not matter.
 */
#include "metadata/mpegheader.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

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
    // Four zero bytes give no digits at all, not "0"; BitsToNumber below reads such an empty
    // string as 0, so the pair still round-trips.
    EXPECT_EQ(BytesToBits(Header(0, 0, 0, 0)), QString());
    EXPECT_EQ(BytesToBits(Header(0, 0, 0, 5)), QStringLiteral("101"));
    // Only zeros in front of the first 1 go: bit 24 is set, so the result is a 1 and 24 zeros, 25
    // characters.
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
    // 31 ones are 2^31 - 1, the largest qint32. A 1 with 31 zeros is 2^31, one too many, and must
    // come back as no value instead of wrapping to a negative number.
    EXPECT_EQ(BitsToNumber(QStringLiteral("1") + QString(31, QLatin1Char('0'))), std::nullopt);
    // The Xing count goes through both: the big-endian value of its bytes.
    EXPECT_EQ(BitsToNumber(BytesToBits(Header(0x00, 0x00, 0x1F, 0x40))), 8000);
}

// Every version and layer, with the frame lengths and sample counts the standard gives
// (the length is what finds the next frame); headers whose length cannot be known are
// refused.
TEST(ParseFrameHeaderTest, VersionsLayersAndLengths)
{
    struct Case {
        const char* name;
        FrameHeader header;
        qint16 version; // 0: refused
        qint16 layer;
        qint32 bitRate;
        qint32 sampleRate;
        int channels;
        int samples;
        qint64 length;
    };
    const Case cases[] = {
        {"MPEG-1 Layer III 128k", Header(0xFF, 0xFB, 0x90, 0x44), 1, 3, 128, 44100, 2, 1152, 417},
        {"padding adds a byte", Header(0xFF, 0xFB, 0x92, 0x44), 1, 3, 128, 44100, 2, 1152, 418},
        {"MPEG-1 Layer III 320k 48 kHz mono", Header(0xFF, 0xFB, 0xE4, 0xC4), 1, 3, 320, 48000, 1,
         1152, 960},
        {"MPEG-1 Layer II 192k", Header(0xFF, 0xFD, 0xA0, 0x04), 1, 2, 192, 44100, 2, 1152, 626},
        {"MPEG-1 Layer I 448k 32 kHz", Header(0xFF, 0xFF, 0xE8, 0x04), 1, 1, 448, 32000, 2, 384,
         672},
        {"MPEG-2 Layer III 64k 22.05 kHz", Header(0xFF, 0xF3, 0x80, 0x44), 2, 3, 64, 22050, 2, 576,
         208},
        {"MPEG-2 Layer II 160k 16 kHz", Header(0xFF, 0xF5, 0xE8, 0x04), 2, 2, 160, 16000, 2, 1152,
         1440},
        {"MPEG-2 Layer I 256k 24 kHz", Header(0xFF, 0xF7, 0xE4, 0x04), 2, 1, 256, 24000, 2, 384,
         512},
        {"MPEG 2.5 Layer III 16k 8 kHz", Header(0xFF, 0xE3, 0x28, 0x64), 25, 3, 16, 8000, 2, 576,
         144},
        {"MPEG 2.5 Layer III 8k 11.025 kHz", Header(0xFF, 0xE3, 0x10, 0xC4), 25, 3, 8, 11025, 1,
         576, 52},
        {"CRC bit clear", Header(0xFF, 0xFA, 0x90, 0x44), 1, 3, 128, 44100, 2, 1152, 417},
        {"no sync", Header(0xFF, 0x1B, 0x90, 0x44), 0, 0, 0, 0, 0, 0, 0},
        {"reserved version", Header(0xFF, 0xEB, 0x90, 0x44), 0, 0, 0, 0, 0, 0, 0},
        {"reserved layer", Header(0xFF, 0xF9, 0x90, 0x44), 0, 0, 0, 0, 0, 0, 0},
        {"free format", Header(0xFF, 0xFB, 0x00, 0x44), 0, 0, 0, 0, 0, 0, 0},
        {"bit rate index 15", Header(0xFF, 0xFB, 0xF0, 0x44), 0, 0, 0, 0, 0, 0, 0},
        {"reserved sampling rate", Header(0xFF, 0xFB, 0x9C, 0x44), 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<MpegFrame> frame = ParseFrameHeader(c.header);
        // A mismatch ends the test here, so an empty frame past this line is an expected refusal
        // and can be skipped without hiding a failure.
        ASSERT_EQ(frame.has_value(), c.version != 0) << c.name;
        if (!frame)
            continue;
        EXPECT_EQ(frame->Version, c.version) << c.name;
        EXPECT_EQ(frame->Layer, c.layer) << c.name;
        EXPECT_EQ(frame->BitRate, c.bitRate) << c.name;
        EXPECT_EQ(frame->SampleRate, c.sampleRate) << c.name;
        EXPECT_EQ(frame->Channels, c.channels) << c.name;
        EXPECT_EQ(frame->SamplesPerFrame, c.samples) << c.name;
        EXPECT_EQ(frame->Length, c.length) << c.name;
    }
    // The bit is inverted: a clear lowest bit in the second byte (0xFA) means a CRC is present.
    // Both headers are accepted in the table above, which is why the optional is dereferenced
    // without a check.
    EXPECT_TRUE(ParseFrameHeader(Header(0xFF, 0xFA, 0x90, 0x44))->Crc);
    EXPECT_FALSE(ParseFrameHeader(Header(0xFF, 0xFB, 0x90, 0x44))->Crc);
}

TEST(MpegInfoStringTest, WorkedValues)
{
    MpegInfo info;
    info.FileBytes = 4000000;
    // Decoding leaves FileBytes as set before it. Seconds comes from the test, not from the
    // header: 4000000 * 8 / 128000 = 250. Frames is not touched and prints as 0.
    DecodeFrameHeader(Header(0xFF, 0xFB, 0x90, 0x44), info);
    info.Seconds = 250;
    EXPECT_EQ(MpegInfoString(info),
              QStringLiteral("Size: 4000000 bytes\r\nLength: 250 seconds\r\n"
                             "MPEG 1.0 layer 3\r\n128kbit, 0 frames\r\n"
                             "44100hz Joint Stereo\r\nPrivate: No\r\n"
                             "CRCs: No\r\nCopyrighted: No\r\nOriginal: Yes\r\n"
                             "Emphasis: None"));
    // Sizes and lengths beyond 32 bits.
    info.FileBytes = qint64(5) * 1024 * 1024 * 1024;
    // 5 GiB is 5368709120 bytes, above the 4294967296 that 32 bits can count; at 128k it lasts
    // 335544.32 seconds, given here as whole seconds.
    info.Seconds = 335544;
    info.Frames = 12345;
    EXPECT_TRUE(MpegInfoString(info).startsWith(
        QStringLiteral("Size: 5368709120 bytes\r\nLength: 335544 seconds\r\n")));
    EXPECT_TRUE(MpegInfoString(info).contains(QStringLiteral("\r\n128kbit, 12345 frames\r\n")));
}

TEST(DecodeFrameHeaderTest, Fields)
{
    struct Case {
        const char* name;
        FrameHeader header;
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
        {"plain", Header(0xFF, 0xFB, 0x90, 0x44), 128, 44100, "Joint Stereo", "No", "No", "No",
         "Yes", "None"},
        {"bitrate index 0", Header(0xFF, 0xFB, 0x00, 0x44), 0, 44100, "Joint Stereo", "No", "No",
         "No", "Yes", "None"},
        {"bitrate index 15", Header(0xFF, 0xFB, 0xF0, 0x00), 0, 44100, "Stereo", "No", "No", "No",
         "No", "None"},
        {"sampling index 3", Header(0xFF, 0xFB, 0x9C, 0x44), 128, 0, "Joint Stereo", "No", "No",
         "No", "Yes", "None"},
        {"CRC, private, copyright, 48000 Hz, dual", Header(0xFF, 0xFA, 0xB7, 0x89), 192, 48000,
         "Dual Channel", "Yes", "Yes", "Yes", "No", "50/15"},
        {"single channel, 32000 Hz, CCITT", Header(0xFF, 0xFB, 0x18, 0xC3), 32, 32000,
         "Single Channel", "No", "No", "No", "No", "CCITT J 17"},
        {"reserved emphasis", Header(0xFF, 0xFB, 0x10, 0x02), 32, 44100, "Stereo", "No", "No", "No",
         "No", "Reserved"},
    };
    for (const Case& c : cases) {
        MpegInfo info;
        DecodeFrameHeader(c.header, info);
        EXPECT_EQ(info.kbits, c.kbits) << c.name;
        EXPECT_EQ(info.Hz, c.hz) << c.name;
        EXPECT_EQ(info.Mode, QLatin1StringView(c.mode)) << c.name;
        // Dual Channel counts as two channels; only Single Channel gives one.
        EXPECT_EQ(info.CHANNELS, QLatin1StringView(c.mode) == "Single Channel" ? 1 : 2) << c.name;
        EXPECT_EQ(info.CrCs, QLatin1StringView(c.crc)) << c.name;
        EXPECT_EQ(info.PrivateBit, QLatin1StringView(c.privateBit)) << c.name;
        EXPECT_EQ(info.Copyrighted, QLatin1StringView(c.copyrighted)) << c.name;
        EXPECT_EQ(info.Original, QLatin1StringView(c.original)) << c.name;
        EXPECT_EQ(info.EMPHASIS, QLatin1StringView(c.emphasis)) << c.name;
    }
}

// The tables and the early ends for every version and layer; MPEG 2.5 has rates of its own.
TEST(DecodeFrameHeaderTest, OtherVersionsAndLayers)
{
    struct Case {
        const char* name;
        FrameHeader header;
        qint16 version;
        qint16 layer;
        qint16 kbits;
        qint32 hz;
        const char* original; // "" when the decoding ends before the flags
    };
    // The last byte 0x04 sets just the original bit, so Original reads "Yes" only if decoding gets
    // as far as the flags. With a reserved version the layer is still reported but both rates stay
    // 0; with a reserved layer the sampling rate is reported too. Version 25 stands for MPEG 2.5.
    const Case cases[] = {
        {"MPEG-1 Layer I", Header(0xFF, 0xFF, 0xE0, 0x04), 1, 1, 448, 44100, "Yes"},
        {"MPEG-1 Layer II", Header(0xFF, 0xFD, 0xA0, 0x04), 1, 2, 192, 44100, "Yes"},
        {"MPEG-2 Layer III", Header(0xFF, 0xF3, 0x80, 0x04), 2, 3, 64, 22050, "Yes"},
        {"MPEG-2 Layer I", Header(0xFF, 0xF7, 0x94, 0x04), 2, 1, 144, 24000, "Yes"},
        {"MPEG 2.5 Layer I (key 251)", Header(0xFF, 0xE7, 0xE8, 0x04), 25, 1, 256, 8000, "Yes"},
        {"MPEG 2.5 Layer III (key 253)", Header(0xFF, 0xE3, 0xE0, 0x04), 25, 3, 160, 11025, "Yes"},
        {"MPEG 2.5 at 12 kHz", Header(0xFF, 0xE3, 0x14, 0x04), 25, 3, 8, 12000, "Yes"},
        {"reserved version ends after the rate", Header(0xFF, 0xEB, 0x90, 0x04), 0, 3, 0, 0, ""},
        {"reserved layer: no table, kbits 1", Header(0xFF, 0xF9, 0x90, 0x04), 1, 0, 1, 44100, ""},
    };
    for (const Case& c : cases) {
        MpegInfo info;
        DecodeFrameHeader(c.header, info);
        EXPECT_EQ(info.MpegVersion, c.version) << c.name;
        EXPECT_EQ(info.LayerVersion, c.layer) << c.name;
        EXPECT_EQ(info.kbits, c.kbits) << c.name;
        EXPECT_EQ(info.Hz, c.hz) << c.name;
        EXPECT_EQ(info.Original, QLatin1StringView(c.original)) << c.name;
    }
}

TEST(FormatFileSizeTest, RangesAndPatterns)
{
    struct Case {
        double bytes;
        const char* text;
    };
    // Units change near 1000 but divide by powers of 1024, so 1024000 bytes are 0.98 MB and
    // 1023999 still 1000.0 KB. KB show one decimal; MB and GB show up to two and drop a trailing
    // zero, as in 1.5 MB. The ranges meet at whole bytes, so a fraction between two of them gives
    // an empty text, as do negative, NaN and infinite sizes.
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
