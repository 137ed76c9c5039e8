/*
 * Checks the texts that GetMp3Details puts into an Mp3Details record, and what it hands to the
 * caller's error sink. The fixture writes songs into a temporary folder, either put together byte
 * by byte or encoded with real tools, and Read runs the reader on them with a sink that records
 * into Reported. Early tests compare texts worked out by hand from header bits, frame counts and
 * file sizes. Those on failures use a file without read permission, or paths that are no regular
 * file. The last one sets the same figures against Mp3Info and against the length an outside
 * decoder measures.
 */
#include "metadata/mp3details.h"

#include "base/messages.h"
#include "metadata/mp3bytes.h"
#include "metadata/mp3info.h"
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
    // Empty until the sink is called. A second report overwrites the first, so only the last one
    // can be examined.
    std::optional<Error> error;
    ErrorSink Sink()
    {
        // The sink captures this object's address, so the Reported has to stay in place and
        // outlive any use of the sink.
        return [this](const Error& e) { error = e; };
    }
};

class Mp3DetailsTest : public ::testing::Test {
protected:
    // A file of `size` bytes holding `start` at its beginning; sparse beyond what is written.
    QString Write(const QString& name, const QByteArray& start, qint64 size = -1)
    {
        const QString path = test::WriteBytes(folder.File(name), start);
        // Growing the file adds zeros after `start`, while a size below that of `start` would cut
        // it. The default of -1 keeps the length as written.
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
        // Mode 0200 gives nobody the right to read. The superuser may open such a file all the
        // same, so the tests that need the refusal run the reader through RunAsNobody.
        test::SetMode(path, 0200);
        return path;
    }

    Mp3Details Read(const QString& path, Reported& reported)
    {
        // The record starts out fresh, so these texts come from this one call. Tests that check
        // whether earlier texts survive call GetMp3Details on a record of their own instead.
        Mp3Details details;
        GetMp3Details(path, details, reported.Sink());
        return details;
    }

    // GoogleTest builds a new fixture object for each test, so file names need to differ only
    // within one test.
    test::TempFolder folder;
};

TEST_F(Mp3DetailsTest, ConstantRateWorkedValues)
{
    // 4000000 bytes are 32000000 bits, which at 128000 bits a second last exactly 250 seconds.
    const QString path = Write(QStringLiteral("cbr.mp3"), test::CbrSong(4000000));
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
    // The frame length has to follow from the header, or the next frame would not stand where the
    // reader expects it. For "fff7b044", Layer 1 counts in slots of four bytes: 12 * 176000 /
    // 22050 gives 95 whole slots, so 380 bytes. Lengths drop the fraction: 800000 bits at 288000 a
    // second last 2.78 seconds and show as 2. The CRC bit is inverted: a second byte ending in 1,
    // as in "fffd", means that there is no CRC.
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
        // CbrSong fills the whole 100000 bytes with frames of this header, so the length can be
        // worked out from the size and the bit rate.
        const QString path =
            Write(QStringLiteral("fields.mp3"),
                  test::CbrSong(100000, {}, QByteArray::fromHex(c.header), c.frameLength));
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
    // In an MPEG-1 frame of one channel the side information takes 17 bytes instead of 32, so the
    // Xing header stands at 4 + 17 = 21 rather than at 4 + 32 = 36.
    QByteArray mono = XingSong(8000, 0, "Xing", 21);
    // XingSong always starts with the joint stereo header, so its four bytes are replaced by those
    // of a single-channel frame of the same rate and length.
    mono.replace(0, 4, QByteArray::fromHex("fffb90c4"));
    // Two single-channel frames follow the first one, so that the frames next to it agree with its
    // channel mode. CbrSong goes on with joint stereo ones.
    mono += Frames(2, QByteArray::fromHex("fffb90c4"));
    // A VBRI header keeps its frame count 14 bytes after its marker, hence 36 + 14 = 50.
    const QByteArray vbri =
        Bytes(test::Cbr128Length, {{0, Cbr128}, {36, "VBRI"}, {50, Count(8000)}});
    // 8000 frames of 1152 samples at 44100 Hz last 208.98 seconds, shown as 208, and 24000000 bits
    // spread over that time make about 115 Kbit. "Info" takes its length from the count too but
    // keeps the rate of the header. A count of 800000 would leave fewer than four bytes for a
    // frame, so it is not believed; 3000000 bytes at 128 Kbit then last 187.5 seconds, shown as
    // 187.
    const Case cases[] = {
        {"Xing count 8000", XingSong(8000, 0), "115 Kbit (VBR)", "208 seconds"},
        {"Info: a constant rate", XingSong(8000, 0, "Info"), "128Kbit", "208 seconds"},
        {"single channel: at 21", mono, "115 Kbit (VBR)", "208 seconds"},
        {"VBRI", vbri, "115 Kbit (VBR)", "208 seconds"},
        // Counted frame by frame: all of one rate.
        {"a count of none", XingSong(0, 0), "128Kbit", "187 seconds"},
        {"a count far beyond the bytes", XingSong(800000, 0), "128Kbit", "187 seconds"},
    };
    for (const Case& c : cases) {
        Reported reported;
        // Each start is filled up with frames to the same 3000000 bytes, so the expected figures
        // differ only through the first frame.
        const Mp3Details d =
            Read(Write(QStringLiteral("xing.mp3"), test::CbrSong(3000000, c.start)), reported);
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
    // The tag takes 9022 bytes: 10 for its header, 12 for the title frame and 9000 of padding.
    // Behind the junk the first header fills bytes 4092 to 4095, the last four of the first 4096.
    // The lone header has only zeros where its next frame should start, at 417, so it does not
    // count as a frame.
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
        // A mark put in before the call: it must be replaced when a frame is found and survive
        // when none is.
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
    // The function returns a text that names the first thing that went wrong, or an empty one. The
    // check after the call then shows that text on a failure.
    const QString report = test::RunAsNobody([&] {
        MessageRecorder recorder;
        ScopedMessageService scope(recorder);
        Mp3Details details;
        GetMp3Details(path, details, SilentSink());
        if (!recorder.boxes.empty())
            return QStringLiteral("the silent sink showed a box");
        // An empty sink must be accepted even though this file does fail to open.
        GetMp3Details(path, details, ErrorSink()); // no sink at all
        GetMp3Details(path, details, ErrorBoxSink());
        // Three calls have failed by now, and only the one with ErrorBoxSink may have shown a box.
        // A box from the call without a sink would make it two.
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
    // Opening a pipe for reading waits until somebody opens it for writing, so a reader that tried
    // it would hang here.
    const QString pipe = folder.File(QStringLiteral("pipe.mp3"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    for (const QString& path :
         {QString(), folder.File(QStringLiteral("missing.mp3")), folder.Path(), pipe}) {
        Reported reported;
        FileAccessLog log;
        Mp3Details d;
        {
            // The log watches only the reader's call. An open count of 0 shows that the path was
            // turned down without opening it.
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
        // The size could be had without opening the file, yet it must stay empty when the open is
        // refused.
        return d.SizeText.isEmpty() ? QString() : QStringLiteral("the size was filled");
    });
    EXPECT_EQ(report, QString());
}

TEST_F(Mp3DetailsTest, EncodedSongs)
{
    struct Case {
        const char* name;
        QStringList options;
        // A pattern rather than a fixed text, because the average rate of the "vbr" song depends
        // on what the encoder makes of the sound.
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
        // The copy with the cover must give the same texts as the plain song. Only the size
        // differs, so it is taken from the file at hand.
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
        // Neither format has an MPEG version, so the reader must leave this text alone while it
        // fills in the others.
        d.VersionText = QStringLiteral("kept");
        GetMp3Details(path, d, reported.Sink());
        EXPECT_FALSE(reported.error);
        EXPECT_EQ(d.LengthText, QStringLiteral("4 seconds")) << path.toStdString();
        EXPECT_EQ(d.FrequencyText, QStringLiteral("44100 Hz")) << path.toStdString();
        EXPECT_EQ(d.ModeText, path == wav ? QStringLiteral(" Mono") : QStringLiteral(" Stereo"));
        // The two formats have different rates, so only the unit is checked.
        EXPECT_TRUE(d.BitRateText.endsWith(QStringLiteral("Kbit"))) << d.BitRateText.toStdString();
        EXPECT_EQ(d.VersionText, QStringLiteral("kept"));
        EXPECT_EQ(d.SizeText, QString::number(QFileInfo(path).size()) + QStringLiteral(" bytes"));
    }
}

// The length a decoder plays: ffmpeg's, or ffprobe's for free format, which ffmpeg cannot
// decode.
double DecodedSeconds(const QString& path, bool freeFormat)
{
    QByteArray output;
    if (freeFormat) {
        // With these options ffprobe prints the bare number of seconds. Output that is no number
        // turns into 0, which the caller's lower bound rejects.
        test::RunProgram(QStringLiteral("ffprobe"),
                         {QStringLiteral("-v"), QStringLiteral("quiet"),
                          QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                          QStringLiteral("-of"), QStringLiteral("csv=p=0"), path},
                         &output);
        return output.trimmed().toDouble();
    }
    // The null output decodes the whole song and throws the sound away. The progress lines asked
    // for with -stats still come at the quiet log level; ffmpeg writes them to its error stream,
    // so `output` has to receive that too.
    test::RunProgram(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("quiet"),
                      QStringLiteral("-stats"), QStringLiteral("-i"), path, QStringLiteral("-f"),
                      QStringLiteral("null"), QStringLiteral("-")},
                     &output);
    const QRegularExpression time(QStringLiteral("time=(\\d+):(\\d+):([\\d.]+)"));
    // Stays -1 when no progress line is found, which the caller's lower bound rejects.
    double seconds = -1;
    // ffmpeg repeats its progress, so each match replaces the one before and the last gives the
    // full length: "time=00:01:02.50" becomes 62.5.
    for (auto match = time.globalMatch(QString::fromLatin1(output)); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        seconds = m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 +
                  m.captured(3).toDouble();
    }
    return seconds;
}

bool Lame(const QString& wav, const QString& mp3, QStringList options)
{
    options.prepend(QStringLiteral("--quiet"));
    options << wav << mp3;
    QByteArray output;
    const int status = test::RunProgram(QStringLiteral("lame"), options, &output);
    // An ASSERT would need a function returning void, so the failure is noted here and the result
    // lets the caller stop with its own ASSERT_TRUE.
    EXPECT_EQ(status, 0) << output.toStdString();
    return status == 0;
}

// Songs as older collections hold them, made with the real tools and the bytes around
// them changed as damaged files are: both readers give the same figures, and the length
// is the one a decoder plays.
TEST_F(Mp3DetailsTest, OddSongsAsBothReadersAndADecoderSeeThem)
{
    const QString source = folder.File(QStringLiteral("source.wav"));
    const QString silenceFirst = folder.File(QStringLiteral("silence-first.wav"));
    ASSERT_TRUE(test::RunFfmpeg(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:duration=8"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("anoisesrc=color=pink:amplitude=0.1:duration=8"),
         QStringLiteral("-filter_complex"), QStringLiteral("amix=inputs=2"), QStringLiteral("-ac"),
         QStringLiteral("2"), QStringLiteral("-ar"), QStringLiteral("44100"), source}));
    // Three seconds of silence before the eight of sound: a variable-rate encoder spends few bits
    // on the silence, so a rate guessed from the first frames would make the song far too long.
    ASSERT_TRUE(
        test::RunFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("anullsrc=r=44100:cl=stereo:d=3"), QStringLiteral("-i"),
                         source, QStringLiteral("-filter_complex"),
                         QStringLiteral("[0][1]concat=n=2:v=0:a=1"), silenceFirst}));
    const auto file = [this](const char* name) { return folder.File(QLatin1StringView(name)); };
    // The -t option keeps lame from writing its Xing frame, so these two songs carry no frame
    // count.
    ASSERT_TRUE(Lame(source, file("vbr-bare.mp3"), {QStringLiteral("-V2"), QStringLiteral("-t")}));
    ASSERT_TRUE(Lame(silenceFirst, file("silence-first.mp3"),
                     {QStringLiteral("-V2"), QStringLiteral("-t")}));
    ASSERT_TRUE(
        Lame(source, file("free.mp3"),
             {QStringLiteral("--freeformat"), QStringLiteral("-b"), QStringLiteral("320")}));
    ASSERT_TRUE(Lame(source, file("vbr.mp3"), {QStringLiteral("-V2")}));
    ASSERT_TRUE(test::EncodeWav(source, file("adpcm.wav"),
                                {QStringLiteral("-c:a"), QStringLiteral("adpcm_ms")}));
    ASSERT_TRUE(test::EncodeWav(source, file("six.wav"),
                                {QStringLiteral("-af"),
                                 QStringLiteral("pan=5.1|c0=c0|c1=c1|c2=c0|c3=c1|c4=c0|c5=c1"),
                                 QStringLiteral("-ar"), QStringLiteral("48000")}));

    // The same VBR song behind 70 KB of junk, and behind a tag that says it is 200 KB
    // shorter than its cover makes it; with a Xing header that counts no frames.
    const QByteArray vbr = test::ReadBytes(file("vbr.mp3"));
    QByteArray junk(70000, '\0');
    QByteArray cover(300000, '\0');
    // A fixed start value gives the same junk on each run, and the state runs on from `junk` into
    // `cover`. The arithmetic wraps at 32 bits, and the top byte is used because the low bits of
    // such a generator repeat soon. The first byte comes out as 63.
    quint32 state = 28;
    for (QByteArray* bytes : {&junk, &cover}) {
        for (char& byte : *bytes) {
            state = state * 1664525 + 1013904223;
            byte = char(state >> 24);
        }
    }
    const QByteArray title = test::Id3v2(3, test::TextFrame("TIT2", "Junk"));
    test::WriteBytes(file("junk.mp3"), title + junk + vbr);
    QByteArray covered = test::Id3v2(3, test::Id3v2Frame("APIC", cover), 512);
    // The tag holds 300522 bytes after its header: 300010 for the picture frame and 512 of
    // padding. An empty tag with 100522 bytes of padding is built just to borrow its size bytes, 6
    // to 9, so the declared end falls inside the cover.
    covered.replace(6, 4, test::Id3v2(3, {}, covered.size() - 10 - 200000).mid(6, 4));
    test::WriteBytes(file("tag-too-small.mp3"), covered + vbr);
    QByteArray counted = vbr;
    const qsizetype xing = counted.indexOf("Xing");
    ASSERT_GT(xing, 0);
    // The count stands behind the four bytes of the marker and the four of the flags. With 0
    // there, the length has to come from the frames themselves.
    counted.replace(xing + 8, 4, test::Count(0));
    test::WriteBytes(file("count-0.mp3"), counted);

    struct Case {
        const char* name;
        int channels;
        const char* mode;
        // Whose decoded length to go by: the song's own, or that of the song it was made
        // from, where a decoder plays the junk too.
        const char* decodedFrom = nullptr;
        bool freeFormat = false;
    };
    const Case cases[] = {
        {"vbr-bare.mp3", 2, " Joint Stereo"},
        {"silence-first.mp3", 2, " Joint Stereo"},
        {"free.mp3", 2, " Joint Stereo", nullptr, true},
        {"junk.mp3", 2, " Joint Stereo", "vbr.mp3"},
        {"tag-too-small.mp3", 2, " Joint Stereo", "vbr.mp3"},
        {"count-0.mp3", 2, " Joint Stereo", "vbr.mp3"},
        {"adpcm.wav", 2, " Stereo"},
        {"six.wav", 6, " 6 channels"},
    };
    for (const Case& c : cases) {
        const QString path = file(c.name);
        Reported reported;
        const Mp3Details d = Read(path, reported);
        EXPECT_FALSE(reported.error) << c.name;
        Mp3Info info;
        info.SetFileName(path);
        EXPECT_EQ(d.LengthText, QString::number(info.Seconds()) + QStringLiteral(" seconds"))
            << c.name;
        // The part before the "K" gives the number in both forms, "128Kbit" and "115 Kbit (VBR)".
        EXPECT_EQ(d.BitRateText.section(QLatin1Char('K'), 0, 0).trimmed().toInt(), info.kbits())
            << c.name;
        EXPECT_EQ(d.FrequencyText, QString::number(info.Hz()) + QStringLiteral(" Hz")) << c.name;
        EXPECT_EQ(d.ModeText, QLatin1StringView(c.mode)) << c.name;
        EXPECT_EQ(info.CHANNELS(), c.channels) << c.name;
        const double decoded =
            DecodedSeconds(c.decodedFrom ? file(c.decodedFrom) : path, c.freeFormat);
        // Without this bound a decoder that failed with -1 would agree with a reader that gave 0,
        // as the tolerance below is a whole second.
        EXPECT_GT(decoded, 7.5) << c.name;
        // One second of tolerance covers the whole seconds of the reader and the padding that
        // encoders add.
        EXPECT_NEAR(info.Seconds(), decoded, 1.0) << c.name;
        EXPECT_GT(info.kbits(), 0) << c.name;
    }
    Mp3Info six;
    six.SetFileName(file("six.wav"));
    // Mp3Info gives the mode without the space that stands in front of it in ModeText.
    EXPECT_EQ(six.Mode(), QStringLiteral("6 channels"));
}

} // namespace
} // namespace zel
