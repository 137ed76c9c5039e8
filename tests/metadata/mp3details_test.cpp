#include "metadata/mp3details.h"

#include "base/messages.h"
#include "metadata/mp3bytes.h"
#include "metadata/musicfile.h"
#include "support/childprocess.h"
#include "support/fixtures.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

namespace zel {
namespace {

using test::Bytes;
using test::Cbr128;
using test::Count;
using test::Frames;
using test::XingSong;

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

    // A song its owner may only write, in a folder everybody may enter: the user "nobody"
    // finds a file it may not open.
    QString LockedSong()
    {
        test::OpenToEverybody(folder.Path());
        const QString path = Write(QStringLiteral("locked.mp3"), Frames(2), 4000);
        test::SetMode(path, 0200);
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
    const QString path = Write(QStringLiteral("cbr.mp3"), Frames(2), 4000000);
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

// Each layer by its own bit rate table, each version by its own rates.
TEST_F(Mp3DetailsTest, HeaderFields)
{
    struct Case {
        const char* header;
        qsizetype frameLength;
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
        {"fffda404", 576, "192Kbit", " Stereo", " No", "No", " None", "48000 Hz", "Layer 2",
         "4 seconds", "MPEG 1.0", " Yes"},
        {"fffe9809", 432, "288Kbit", " Stereo", " Yes", "Yes", " 50/15 microsec", "32000 Hz",
         "Layer 1", "2 seconds", "MPEG 1.0", " No"},
        {"fffae482", 960, "320Kbit", " 2 Channel", " No", "Yes", " invalid", "48000 Hz", "Layer 3",
         "2 seconds", "MPEG 1.0", " No"},
        {"fff288c3", 288, "64Kbit", " Mono", " No", "Yes", " CITT j. 17", "16000 Hz", "Layer 3",
         "12 seconds", "MPEG 2.0", " No"},
        {"fff7b044", 380, "176Kbit", " Joint Stereo", " No", "No", " None", "22050 Hz", "Layer 1",
         "4 seconds", "MPEG 2.0", " Yes"},
        {"fff5140c", 48, "8Kbit", " Stereo", " Yes", "No", " None", "24000 Hz", "Layer 2",
         "100 seconds", "MPEG 2.0", " Yes"},
        {"ffe32864", 144, "16Kbit", " Joint Stereo", " No", "No", " None", "8000 Hz", "Layer 3",
         "50 seconds", "MPEG 2.5", " Yes"},
    };
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("fields.mp3"),
                                   Frames(2, QByteArray::fromHex(c.header), c.frameLength), 100000);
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

TEST_F(Mp3DetailsTest, FrameCounts)
{
    struct Case {
        const char* name;
        QByteArray start;
        const char* bitRate;
        const char* length;
    };
    QByteArray mono = XingSong(8000, 2, "Xing", 21);
    mono.replace(0, 4, QByteArray::fromHex("fffb90c4"));
    const QByteArray vbri =
        Bytes(test::Cbr128Length, {{0, Cbr128}, {36, "VBRI"}, {50, Count(8000)}}) + Frames(2);
    const Case cases[] = {
        {"Xing count 8000", XingSong(8000, 2), "115 Kbit (VBR)", "208 seconds"},
        {"Info: a constant rate", XingSong(8000, 2, "Info"), "128Kbit", "208 seconds"},
        {"single channel: at 21", mono, "115 Kbit (VBR)", "208 seconds"},
        {"VBRI", vbri, "115 Kbit (VBR)", "208 seconds"},
        {"a count of none", XingSong(0, 2), "128Kbit", "187 seconds"},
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

// Without a frame that another one confirms only the size is filled; the caller's texts
// stay.
TEST_F(Mp3DetailsTest, FirstFrameBehindTheTags)
{
    struct Case {
        const char* name;
        QByteArray start;
        const char* bitRate; // "" when no frame is found
    };
    const Case cases[] = {
        {"behind an ID3v2 tag", test::Id3v2(3, test::TextFrame("TIT2", "x"), 9000) + Frames(2),
         "128Kbit"},
        {"behind 4092 bytes of junk", Bytes(4092) + Frames(3), "128Kbit"},
        {"a lone header", Bytes(4000, {{0, Cbr128}}), ""},
        {"ten bytes without 0xFF", QByteArray(10, 'a'), ""},
        {"empty file", QByteArray(), ""},
    };
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("search.mp3"), c.start);
        Reported reported;
        Mp3Details d;
        d.ModeText = QStringLiteral("kept");
        GetMp3Details(path, d, reported.Sink());
        EXPECT_FALSE(reported.error) << c.name;
        EXPECT_EQ(d.BitRateText, QLatin1StringView(c.bitRate)) << c.name;
        const bool found = *c.bitRate != '\0';
        EXPECT_EQ(d.ModeText, found ? QStringLiteral(" Joint Stereo") : QStringLiteral("kept"))
            << c.name;
        EXPECT_EQ(d.SizeText, QString::number(c.start.size()) + QStringLiteral(" bytes")) << c.name;
    }
}

TEST_F(Mp3DetailsTest, FailuresGoToTheCallersSink)
{
    const QString path = LockedSong();
    const QString report = test::RunAsNobody([&] {
        MessageRecorder recorder;
        ScopedMessageService scope(recorder);
        Mp3Details details;
        GetMp3Details(path, details, SilentSink());
        if (!recorder.boxes.empty())
            return QStringLiteral("the silent sink showed a box");
        GetMp3Details(path, details, ErrorSink()); // no sink at all
        GetMp3Details(path, details, ErrorBoxSink());
        if (recorder.boxes.size() != 1)
            return QStringLiteral("%1 boxes").arg(recorder.boxes.size());
        const MessageRequest& box = recorder.boxes[0];
        if (box.title != QStringLiteral("Error - %1").arg(ErrorNumber::PermissionDenied) ||
            box.text != QStringLiteral("ZEL Mp3 - Permission denied") ||
            box.icon != MsgIcon::Critical || box.buttons != MsgButtons::Ok)
            return box.title + QStringLiteral(" | ") + box.text;
        return QString();
    });
    EXPECT_EQ(report, QString());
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
    const QString path = LockedSong();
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
        {"mpeg25",
         {QStringLiteral("--resample"), QStringLiteral("8"), QStringLiteral("-b"),
          QStringLiteral("16")},
         "^16Kbit$",
         " Joint Stereo",
         "8000 Hz",
         "MPEG 2.5"},
    };
    const QString picture = folder.File(QStringLiteral("cover.png"));
    ASSERT_TRUE(test::MakePicture(picture));
    for (const Case& c : cases) {
        const QString plain = folder.File(QLatin1StringView(c.name) + QStringLiteral(".mp3"));
        const QString covered =
            folder.File(QLatin1StringView(c.name) + QStringLiteral("-cover.mp3"));
        ASSERT_TRUE(test::MakeMp3(plain, 3.0, c.options));
        ASSERT_TRUE(test::AddCoverPicture(plain, picture, covered));
        for (const QString& path : {plain, covered}) {
            Reported reported;
            const Mp3Details d = Read(path, reported);
            EXPECT_FALSE(reported.error) << c.name;
            EXPECT_TRUE(QRegularExpression(QLatin1StringView(c.bitRatePattern))
                            .match(d.BitRateText)
                            .hasMatch())
                << c.name << ": " << d.BitRateText.toStdString();
            EXPECT_EQ(d.ModeText, QLatin1StringView(c.mode)) << c.name;
            EXPECT_EQ(d.FrequencyText, QLatin1StringView(c.frequency)) << c.name;
            EXPECT_EQ(d.VersionText, QLatin1StringView(c.version)) << c.name;
            EXPECT_EQ(d.LayerText, QStringLiteral("Layer 3")) << c.name;
            EXPECT_EQ(d.LengthText, QStringLiteral("3 seconds")) << c.name;
            EXPECT_EQ(d.SizeText,
                      QString::number(QFileInfo(path).size()) + QStringLiteral(" bytes"));
        }
    }
}

// A WAV or WMA file has no MPEG header: its own headers give the rates and the length.
TEST_F(Mp3DetailsTest, WaveAndWmaFiles)
{
    const QString wav = test::WriteBytes(folder.File(QStringLiteral("tone.wav")),
                                         test::ToneWav(4.0, 440.0, 44100, 1));
    const QString wma = folder.File(QStringLiteral("tone.wma"));
    ASSERT_TRUE(test::MakeWma(wma, 4.0));
    for (const QString& path : {wav, wma}) {
        Reported reported;
        Mp3Details d;
        d.VersionText = QStringLiteral("kept");
        GetMp3Details(path, d, reported.Sink());
        EXPECT_FALSE(reported.error);
        EXPECT_EQ(d.LengthText, QStringLiteral("4 seconds")) << path.toStdString();
        EXPECT_EQ(d.FrequencyText, QStringLiteral("44100 Hz")) << path.toStdString();
        EXPECT_EQ(d.ModeText, path == wav ? QStringLiteral(" Mono") : QStringLiteral(" Stereo"));
        EXPECT_TRUE(d.BitRateText.endsWith(QStringLiteral("Kbit"))) << d.BitRateText.toStdString();
        EXPECT_EQ(d.VersionText, QStringLiteral("kept"));
        EXPECT_EQ(d.SizeText, QString::number(QFileInfo(path).size()) + QStringLiteral(" bytes"));
    }
}

} // namespace
} // namespace zel
