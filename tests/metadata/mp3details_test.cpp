#include "metadata/mp3details.h"

#include "metadata/mp3bytes.h"
#include "metadata/musicfile.h"
#include "platform/messages.h"
#include "support/childprocess.h"
#include "support/fixtures.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <sys/stat.h>

namespace zel {
namespace {

using test::Bytes;
using test::Cbr128;
using test::Count;
using test::XingFrame;

// Records what the reader reports.
struct Reported {
    std::optional<Error> error;
    ErrorSink Sink()
    {
        return [this](const Error& e) { error = e; };
    }
};

class Mp3DetailsTest : public ::testing::Test {
protected:
    // A file of `size` bytes holding `start` at its beginning; sparse beyond what is written.
    QString Write(const QString& name, const QByteArray& start, qint64 size = -1)
    {
        const QString path = test::WriteBytes(folder.File(name), start);
        if (size >= 0)
            QFile(path).resize(size);
        return path;
    }

    Mp3Details Read(const QString& path, Reported& reported)
    {
        Mp3Details details;
        GetMp3Details(path, details, reported.Sink());
        return details;
    }

    test::TempFolder folder;
};

TEST_F(Mp3DetailsTest, ConstantRateWorkedValues)
{
    const QString path = Write(QStringLiteral("cbr.mp3"), Cbr128, 4000000);
    Reported reported;
    const Mp3Details d = Read(path, reported);
    EXPECT_FALSE(reported.error);
    EXPECT_EQ(d.BitRateText, QStringLiteral("128Kbit"));
    EXPECT_EQ(d.LengthText, QStringLiteral("250 seconds"));
    EXPECT_EQ(d.FrequencyText, QStringLiteral("44100 Hz"));
    EXPECT_EQ(d.LayerText, QStringLiteral("Layer 3"));
    EXPECT_EQ(d.VersionText, QStringLiteral("MPEG 1.0"));
    EXPECT_EQ(d.CrcText, QStringLiteral("No"));
    EXPECT_EQ(d.ModeText, QStringLiteral(" Joint Stereo"));
    EXPECT_EQ(d.OriginalText, QStringLiteral(" Yes"));
    EXPECT_EQ(d.CopyrightText, QStringLiteral(" No"));
    EXPECT_EQ(d.EmphasisText, QStringLiteral(" None"));
    EXPECT_EQ(d.SizeText, QStringLiteral("4000000 bytes"));
}

TEST_F(Mp3DetailsTest, HeaderFields)
{
    struct Case {
        const char* header;
        const char* bitRate;
        const char* mode;
        const char* copyright;
        const char* crc;
        const char* emphasis;
        const char* frequency;
        const char* layer;
        const char* length; // of a 100000-byte file
        const char* version;
        const char* original;
    };
    const Case cases[] = {
        // Layer II at index 10 is 192 kbit/s by its own table; the Layer III row gives 160.
        {"fffda404", "160Kbit", " Stereo", " No", "No", " None", "48000 Hz", "Layer 2", "5 seconds",
         "MPEG 1.0", " Yes"},
        {"fffb004c", "24Kbit", " Joint Stereo", " Yes", "No", " None", "44100 Hz", "Layer 3",
         "33 seconds", "MPEG 1.0", " Yes"},
        {"fffefc81", "320Kbit", " 2 Channel", " No", "Yes", " 50/15 microsec", "32000 Hz",
         "Layer 1", "2 seconds", "MPEG 1.0", " No"},
        {"fffaf0c2", "320Kbit", " Mono", " No", "Yes", " invalid", "44100 Hz", "Layer 3",
         "2 seconds", "MPEG 1.0", " No"},
        {"fff28803", "64Kbit", " Stereo", " No", "Yes", " CITT j. 17", "16000 Hz", "Layer 3",
         "12 seconds", "MPEG 2.0", " No"},
        {"fff6f344", "176Kbit", " Joint Stereo", " No", "Yes", " None", "22050 Hz", "Layer 1",
         "4 seconds", "MPEG 2.0", " Yes"},
        {"fff5170c", "8Kbit", " Stereo", " Yes", "No", " None", "24000 Hz", "Layer 2",
         "100 seconds", "MPEG 2.0", " Yes"},
        // The reserved rate index gives the third rate.
        {"fffb9c44", "128Kbit", " Joint Stereo", " No", "No", " None", "32000 Hz", "Layer 3",
         "6 seconds", "MPEG 1.0", " Yes"},
    };
    for (const Case& c : cases) {
        const QString path =
            Write(QStringLiteral("fields.mp3"), QByteArray::fromHex(c.header), 100000);
        Reported reported;
        const Mp3Details d = Read(path, reported);
        EXPECT_FALSE(reported.error) << c.header;
        EXPECT_EQ(d.BitRateText, QLatin1StringView(c.bitRate)) << c.header;
        EXPECT_EQ(d.ModeText, QLatin1StringView(c.mode)) << c.header;
        EXPECT_EQ(d.CopyrightText, QLatin1StringView(c.copyright)) << c.header;
        EXPECT_EQ(d.CrcText, QLatin1StringView(c.crc)) << c.header;
        EXPECT_EQ(d.EmphasisText, QLatin1StringView(c.emphasis)) << c.header;
        EXPECT_EQ(d.FrequencyText, QLatin1StringView(c.frequency)) << c.header;
        EXPECT_EQ(d.LayerText, QLatin1StringView(c.layer)) << c.header;
        EXPECT_EQ(d.LengthText, QLatin1StringView(c.length)) << c.header;
        EXPECT_EQ(d.VersionText, QLatin1StringView(c.version)) << c.header;
        EXPECT_EQ(d.OriginalText, QLatin1StringView(c.original)) << c.header;
        EXPECT_EQ(d.SizeText, QStringLiteral("100000 bytes")) << c.header;
    }
}

TEST_F(Mp3DetailsTest, BitRateRows)
{
    const int mpeg1[] = {24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 320};
    const int mpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176};
    for (int d = 0; d < 16; ++d) {
        for (const bool two : {false, true}) {
            if (two && d == 0)
                continue; // the division by zero, below
            const QByteArray header =
                QByteArray::fromHex(two ? "fff3" : "fffb") + char(d << 4) + '\0';
            Reported reported;
            const Mp3Details details =
                Read(Write(QStringLiteral("rate.mp3"), header, 1000), reported);
            EXPECT_EQ(details.BitRateText,
                      QString::number(two ? mpeg2[d] : mpeg1[d]) + QStringLiteral("Kbit"))
                << d << (two ? " MPEG-2" : " MPEG-1");
        }
    }
}

TEST_F(Mp3DetailsTest, Mpeg2WithBitRateIndexZeroReportsADivisionByZero)
{
    const QString path = Write(QStringLiteral("zero.mp3"), QByteArray::fromHex("fff30044"), 5000);
    Reported reported;
    const Mp3Details d = Read(path, reported);
    ASSERT_TRUE(reported.error);
    EXPECT_EQ(reported.error->Number(), ErrorNumber::DivisionByZero);
    EXPECT_EQ(reported.error->Description(), QStringLiteral("Division by zero"));
    // What was filled before the failure stays; the rest, the size too, stays empty.
    EXPECT_EQ(d.VersionText, QStringLiteral("MPEG 2.0"));
    EXPECT_EQ(d.FrequencyText, QStringLiteral("22050 Hz"));
    EXPECT_EQ(d.BitRateText, QStringLiteral("0"));
    EXPECT_EQ(d.LengthText, QString());
    EXPECT_EQ(d.ModeText, QString());
    EXPECT_EQ(d.SizeText, QString());
}

TEST_F(Mp3DetailsTest, FailuresGoToTheCallersSink)
{
    const QString path = Write(QStringLiteral("zero.mp3"), QByteArray::fromHex("fff30044"), 5000);
    MessageRecorder recorder;
    ScopedMessageService scope(recorder);

    Mp3Details details;
    GetMp3Details(path, details, SilentSink());
    EXPECT_TRUE(recorder.boxes.empty());

    GetMp3Details(path, details, ErrorBoxSink());
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].title, QStringLiteral("Error - 11"));
    EXPECT_EQ(recorder.boxes[0].text, QStringLiteral("ZEL Mp3 - Division by zero"));
    EXPECT_EQ(recorder.boxes[0].icon, MsgIcon::Critical);
    EXPECT_EQ(recorder.boxes[0].buttons, MsgButtons::Ok);

    GetMp3Details(path, details, ErrorSink()); // no sink at all
}

TEST_F(Mp3DetailsTest, XingFiles)
{
    struct Case {
        const char* name;
        QByteArray start;
        const char* bitRate;
        const char* length;
    };
    QByteArray topByteSet = XingFrame(Cbr128, Count(8000));
    topByteSet[44] = char(0x7F);
    const Case cases[] = {
        {"count 8000", XingFrame(Cbr128, Count(8000)), "115 Kbit (VBR)", "208 seconds"},
        {"top byte of the count not read", topByteSet, "115 Kbit (VBR)", "208 seconds"},
        {"count 58", XingFrame(Cbr128, Count(58)), "24000 Kbit (VBR)", "1 seconds"},
        {"count 57", XingFrame(Cbr128, Count(57)), "0 Kbit (VBR)", "0 seconds"},
        {"count 0", XingFrame(Cbr128, Count(0)), "0 Kbit (VBR)", "0 seconds"},
        {"single channel: at 21, not seen",
         XingFrame(QByteArray::fromHex("fffb90c4"), Count(8000), 21), "128Kbit", "187 seconds"},
    };
    for (const Case& c : cases) {
        Reported reported;
        const Mp3Details d = Read(Write(QStringLiteral("xing.mp3"), c.start, 3000000), reported);
        EXPECT_FALSE(reported.error) << c.name;
        EXPECT_EQ(d.BitRateText, QLatin1StringView(c.bitRate)) << c.name;
        EXPECT_EQ(d.LengthText, QLatin1StringView(c.length)) << c.name;
        EXPECT_EQ(d.SizeText, QStringLiteral("3000000 bytes")) << c.name;
    }
}

TEST_F(Mp3DetailsTest, OnlyTheFirst4096BytesAreSearched)
{
    struct Case {
        const char* name;
        QByteArray start;
        const char* bitRate; // "" when no frame is found
        std::optional<int> error;
    };
    const Case cases[] = {
        {"frame at 4091", Bytes(4091, {}) + Cbr128, "128Kbit", {}},
        {"frame at 4092", Bytes(4092, {}) + Cbr128, "", {}},
        {"Xing marker inside, count behind the 4096 bytes",
         Bytes(4050, {}) + XingFrame(Cbr128, Count(8000)), "128", 9},
        {"Xing marker behind the 4096 bytes",
         Bytes(4060, {}) + XingFrame(Cbr128, Count(8000)),
         "128Kbit",
         {}},
        {"ten bytes without 0xFF", QByteArray(10, 'a'), "", {}},
        {"empty file", QByteArray(), "", {}},
    };
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("search.mp3"), c.start);
        const qint64 size = QFileInfo(path).size();
        Reported reported;
        Mp3Details d;
        d.ModeText = QStringLiteral("kept");
        GetMp3Details(path, d, reported.Sink());
        EXPECT_EQ(d.BitRateText, QLatin1StringView(c.bitRate)) << c.name;
        EXPECT_EQ(reported.error.has_value(), c.error.has_value()) << c.name;
        if (c.error && reported.error) {
            EXPECT_EQ(reported.error->Number(), *c.error) << c.name;
        }
        const bool found = *c.bitRate != '\0';
        EXPECT_EQ(d.ModeText,
                  found && !c.error ? QStringLiteral(" Joint Stereo") : QStringLiteral("kept"))
            << c.name;
        EXPECT_EQ(d.SizeText,
                  c.error ? QString() : QString::number(size) + QStringLiteral(" bytes"))
            << c.name;
    }
}

TEST_F(Mp3DetailsTest, PathsThatNameNoFileLeaveTheRecordAndReportNothing)
{
    const QString pipe = folder.File(QStringLiteral("pipe.mp3"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    for (const QString& path :
         {QString(), folder.File(QStringLiteral("missing.mp3")), folder.Path(), pipe}) {
        Reported reported;
        FileAccessLog log;
        Mp3Details d;
        {
            ScopedFileAccessLog watch(log);
            GetMp3Details(path, d, reported.Sink());
        }
        EXPECT_FALSE(reported.error) << path.toStdString();
        EXPECT_EQ(d.SizeText, QString()) << path.toStdString();
        EXPECT_EQ(d.BitRateText, QString()) << path.toStdString();
        EXPECT_EQ(log.opens, 0) << path.toStdString();
    }
}

TEST_F(Mp3DetailsTest, UnreadableFileIsReported)
{
    test::OpenToEverybody(folder.Path());
    const QString path = Write(QStringLiteral("locked.mp3"), Cbr128, 4000);
    chmod(QFile::encodeName(path).constData(), 0200);
    const QString report = test::RunAsNobody([&] {
        Reported reported;
        Mp3Details d;
        GetMp3Details(path, d, reported.Sink());
        if (!reported.error)
            return QStringLiteral("nothing reported");
        if (reported.error->Number() != ErrorNumber::PermissionDenied)
            return QStringLiteral("reported %1").arg(reported.error->Number());
        return d.SizeText.isEmpty() ? QString() : QStringLiteral("the size was filled");
    });
    EXPECT_EQ(report, QString());
}

TEST_F(Mp3DetailsTest, EncodedSongs)
{
    struct Case {
        const char* name;
        QStringList options;
        const char* bitRatePattern;
        const char* mode;
        const char* frequency;
        const char* version;
    };
    const Case cases[] = {
        {"cbr",
         {QStringLiteral("-b"), QStringLiteral("128")},
         "^128Kbit$",
         " Joint Stereo",
         "44100 Hz",
         "MPEG 1.0"},
        {"vbr",
         {QStringLiteral("-V"), QStringLiteral("2")},
         "^\\d+ Kbit \\(VBR\\)$",
         " Joint Stereo",
         "44100 Hz",
         "MPEG 1.0"},
        {"mono",
         {QStringLiteral("-m"), QStringLiteral("m"), QStringLiteral("-b"), QStringLiteral("64")},
         "^64Kbit$",
         " Mono",
         "44100 Hz",
         "MPEG 1.0"},
        {"mpeg2",
         {QStringLiteral("--resample"), QStringLiteral("22.05"), QStringLiteral("-b"),
          QStringLiteral("64")},
         "^64Kbit$",
         " Joint Stereo",
         "22050 Hz",
         "MPEG 2.0"},
    };
    for (const Case& c : cases) {
        const QString path = folder.File(QLatin1StringView(c.name) + QStringLiteral(".mp3"));
        ASSERT_TRUE(test::MakeMp3(path, 3.0, c.options));
        Reported reported;
        const Mp3Details d = Read(path, reported);
        EXPECT_FALSE(reported.error) << c.name;
        EXPECT_TRUE(
            QRegularExpression(QLatin1StringView(c.bitRatePattern)).match(d.BitRateText).hasMatch())
            << c.name << ": " << d.BitRateText.toStdString();
        EXPECT_EQ(d.ModeText, QLatin1StringView(c.mode)) << c.name;
        EXPECT_EQ(d.FrequencyText, QLatin1StringView(c.frequency)) << c.name;
        EXPECT_EQ(d.VersionText, QLatin1StringView(c.version)) << c.name;
        EXPECT_EQ(d.LayerText, QStringLiteral("Layer 3")) << c.name;
        EXPECT_EQ(d.SizeText, QString::number(QFileInfo(path).size()) + QStringLiteral(" bytes"));
    }
}

// The timing rule as the loop it is defined by.
qint64 CountedSeconds(qint32 frames)
{
    qint64 r = qint64(frames) - 57;
    qint32 count = 0;
    while (r > 0) {
        ++count;
        r -= 38 + IsMultipleOfThree(count);
    }
    return count;
}

TEST(VbrDetailsTest, MatchesTheCountingRule)
{
    std::vector<qint32> counts = {
        std::numeric_limits<qint32>::min(), -1, 0, 57, 58, 95, 96, 134, 135, 8000, 0xFFFFFF,
        std::numeric_limits<qint32>::max()};
    for (qint32 frames = 0; frames < 2000; ++frames)
        counts.push_back(frames);
    for (const qint32 frames : counts) {
        VbrResult result;
        VbrDetailsOfLength(3000000, frames, result);
        const qint64 seconds = CountedSeconds(frames);
        ASSERT_EQ(result.LengthText, QString::number(seconds) + QStringLiteral(" seconds"))
            << frames;
        const qint64 rate = seconds > 0 ? qint64(3000000) * 8 / (seconds * 1000) : 0;
        ASSERT_EQ(result.BitRateText, QString::number(rate) + QStringLiteral(" Kbit (VBR)"))
            << frames;
    }
}

TEST(VbrDetailsTest, ReadsTheLengthOfTheFile)
{
    test::TempFolder folder;
    const QString path = test::WriteBytes(folder.File(QStringLiteral("v.mp3")), QByteArray());
    QFile(path).resize(3000000);
    VbrResult result;
    VbrDetails(path, 8000, result);
    EXPECT_EQ(result.BitRateText, QStringLiteral("115 Kbit (VBR)"));
    EXPECT_EQ(result.LengthText, QStringLiteral("208 seconds"));
    try {
        VbrDetails(folder.File(QStringLiteral("missing.mp3")), 8000, result);
        ADD_FAILURE() << "no error for a missing file";
    } catch (const Error& error) {
        EXPECT_EQ(error.Number(), ErrorNumber::FileNotFound);
    }
}

TEST(SmallHelpersTest, IsMultipleOfThreeAndByteInRange)
{
    EXPECT_EQ(IsMultipleOfThree(0), 1);
    EXPECT_EQ(IsMultipleOfThree(3), 1);
    EXPECT_EQ(IsMultipleOfThree(4), 0);
    EXPECT_EQ(IsMultipleOfThree(-3), 1);
    EXPECT_EQ(IsMultipleOfThree(-4), 0);
    EXPECT_EQ(IsMultipleOfThree(std::numeric_limits<qint32>::max()), 0);
    EXPECT_EQ(IsMultipleOfThree(std::numeric_limits<qint32>::min()), 0);

    EXPECT_TRUE(ByteInRange(0xFA, 0xFA, 0xFF));
    EXPECT_TRUE(ByteInRange(0xFF, 0xFA, 0xFF));
    EXPECT_FALSE(ByteInRange(0xF9, 0xFA, 0xFF));
    EXPECT_FALSE(ByteInRange(0xF8, 0xF2, 0xF7));
    EXPECT_TRUE(ByteInRange(0, 0, 0));
    EXPECT_FALSE(ByteInRange(5, 6, 4));
}

} // namespace
} // namespace zel
