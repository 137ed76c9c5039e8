/*
 * Tests Mp3Info against files built byte by byte in a temporary folder, against encoder-made
 * songs, and against what TagLib reads from the same files. The usual path is to write a file,
 * hand its path to SetFileName, which reads tag and audio values into the object, and then compare
 * the getters. Setters change just the held tag; WriteTag and ClearTag carry changes to disk, and
 * HasTag looks at the file as it is now. A test that changes a file therefore assigns the path
 * again before it expects fresh values. Cases that depend on permissions or a size limit run their
 * calls through RunAsNobody and bring the outcome back as text.
 */
#include "metadata/mp3info.h"

#include "metadata/mp3bytes.h"
#include "metadata/musicfile.h"
#include "support/childprocess.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>
#include <taglib/xingheader.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {
namespace {

using test::Bytes;
using test::Cbr128;
using test::Count;
using test::Frames;
using test::Tag;
using test::TagFields;
using test::XingSong;

// Goes through UTF-8 on both sides: to8Bit(true) encodes as UTF-8 and fromStdString decodes it, so
// accented letters survive the comparison with a QString.
QString Text(const TagLib::String& text)
{
    return QString::fromStdString(text.to8Bit(true));
}

// GoogleTest builds a new fixture object for each test, so file names such as "untagged.mp3" can
// recur in different tests without meeting in one folder.
class Mp3InfoTest : public ::testing::Test {
protected:
    // The result is the full path, ready for SetFileName. Loops below pass the same name each
    // round and rely on the new bytes replacing the old ones.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        return test::WriteBytes(folder.File(name), bytes);
    }

    // A short constant-rate song: frames of 128 kbit/s, the last one cut at the size.
    QByteArray Song(qsizetype size = 2000)
    {
        // One frame more than the whole number that fits guarantees enough bytes to cut from. With
        // frames of 417 bytes, 2000 / 417 is 4, so 5 frames give 2085 bytes and left() keeps 2000.
        // The last frame is thus incomplete, and a tag added to the result does not start on a
        // frame boundary.
        return Frames(int(size / test::Cbr128Length) + 1).left(size);
    }

    test::TempFolder folder;
};

// The expectations are non-fatal, so one call reports each field that differs. GoogleTest gives
// the line in this helper, not the caller's, which is why the context has to name the case.
void ExpectResetValues(const Mp3Info& info, const std::string& context)
{
    EXPECT_EQ(info.FileName(), QString()) << context;
    EXPECT_EQ(info.Title(), QString()) << context;
    EXPECT_EQ(info.Artist(), QString()) << context;
    EXPECT_EQ(info.Year(), QString()) << context;
    // The genre is the one number here that does not reset to zero: 12 is held when no tag was
    // read.
    EXPECT_EQ(info.Genre(), 12) << context;
    EXPECT_EQ(info.FileBytes(), 0) << context;
    EXPECT_EQ(info.Seconds(), 0) << context;
    EXPECT_EQ(info.kbits(), 0) << context;
    EXPECT_EQ(info.Hz(), 0) << context;
    EXPECT_EQ(info.MpegVersion(), 0) << context;
    EXPECT_EQ(info.CHANNELS(), 0) << context;
    EXPECT_EQ(info.Mode(), QString()) << context;
    EXPECT_EQ(info.InfoString(), QString()) << context;
}

TEST_F(Mp3InfoTest, PathsThatNameNoOrdinaryFileGiveResetValuesAndAreNeverOpened)
{
    // Title "Held" and genre 3 both differ from the reset values, so a value left over from this
    // song cannot pass for a reset one.
    const QString song =
        Write(QStringLiteral("song.mp3"), Song() + Tag({.title = "Held", .genre = 3}));
    Write(QStringLiteral(".hidden.mp3"), Song());
    QDir(folder.Path()).mkdir(QStringLiteral("folder.mp3"));
    const QString pipe = folder.File(QStringLiteral("pipe.mp3"));
    // Opening a pipe for reading normally blocks until a writer appears. Code that opened this
    // path would hang the test rather than fail it, so the kind of file has to be found out
    // beforehand.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    QFile::link(folder.File(QStringLiteral("folder.mp3")), folder.File(QStringLiteral("link.mp3")));

    // Covers a null path, a missing file, a hidden name, a directory with and without a trailing
    // slash, a pipe, a link that leads to a directory, and a path that treats a regular file as a
    // directory.
    const QString paths[] = {
        QString(),
        folder.File(QStringLiteral("missing.mp3")),
        folder.File(QStringLiteral(".hidden.mp3")),
        folder.File(QStringLiteral("folder.mp3")),
        folder.File(QStringLiteral("folder.mp3/")),
        pipe,
        folder.File(QStringLiteral("link.mp3")),
        folder.File(QStringLiteral("song.mp3/x")),
    };
    for (const QString& path : paths) {
        Mp3Info info;
        info.SetFileName(song); // values to lose
        // Fatal on purpose: without a loaded title, the reset checks below would pass on an object
        // that had nothing to lose.
        ASSERT_EQ(info.Title(), QStringLiteral("Held"));
        FileAccessLog log;
        {
            // The watch is limited to this inner scope, so the opens made while loading the valid
            // song stay out of the count. The three tag calls are inside it because they too must
            // refuse the path without opening it.
            ScopedFileAccessLog watch(log);
            info.SetFileName(path);
            EXPECT_FALSE(info.HasTag());
            EXPECT_FALSE(info.WriteTag());
            EXPECT_FALSE(info.ClearTag());
        }
        ExpectResetValues(info, path.toStdString());
        EXPECT_EQ(log.opens, 0) << path.toStdString();
    }
}

// A header with no frame behind it is no song; one frame that fills the file is.
TEST_F(Mp3InfoTest, ShortFilesHaveNoTagButAreStillAnalysed)
{
    struct Case {
        qsizetype size;
        QByteArray bytes;
        qint16 kbits;
    };
    // The 127-byte case carries a "TAG" marker but is one byte short of the 128 a tag takes, so it
    // must not count as tagged. The 417-byte case is exactly one whole frame and the only one with
    // a bit rate; no second frame is needed to confirm it when it ends with the file.
    const Case cases[] = {
        {0, QByteArray(), 0},
        {5, Bytes(5, {{0, Cbr128}}), 0},
        {100, Bytes(100, {{0, Cbr128}}), 0},
        {127, Bytes(127, {{0, QByteArrayLiteral("TAG") + Cbr128}}), 0},
        {417, Frames(1), 128},
    };
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("short%1.mp3").arg(c.size), c.bytes);
        Mp3Info info;
        info.SetFileName(path);
        EXPECT_EQ(info.FileName(), path);
        EXPECT_FALSE(info.HasTag()) << c.size;
        EXPECT_EQ(info.Title(), QString()) << c.size;
        EXPECT_EQ(info.Genre(), 12) << c.size;
        EXPECT_EQ(info.FileBytes(), c.size);
        EXPECT_EQ(info.kbits(), c.kbits) << c.size;
    }
}

TEST_F(Mp3InfoTest, TagMarkerInAnyLetterCase)
{
    struct Case {
        const char* marker;
        bool tagged;
    };
    for (const Case c : {Case{"TAG", true}, Case{"tag", true}, Case{"Tag", true}, Case{"tAg", true},
                         Case{"TAX", false}, Case{"TA\0", false}, Case{" TA", false}}) {
        // The explicit length keeps the zero byte of "TA\0". Built from the pointer alone, the
        // array would stop at two characters and test a different marker.
        const QByteArray marker(c.marker, 3);
        const QString path =
            Write(QStringLiteral("marker.mp3"), Song() + Tag({.title = "Title", .marker = marker}));
        Mp3Info info;
        info.SetFileName(path);
        EXPECT_EQ(info.HasTag(), c.tagged) << c.marker;
        EXPECT_EQ(info.Title(), c.tagged ? QStringLiteral("Title") : QString()) << c.marker;
    }
}

TEST_F(Mp3InfoTest, FieldTextsKeepZerosAndLeadingSpacesAndReadWindows1252)
{
    // Four letters and 26 zeros fill the 30-byte title field exactly, so no padding is added and
    // the zeros must come back as part of the text.
    const QByteArray title = QByteArrayLiteral("abcd") + QByteArray(26, '\0');
    const QString path = Write(QStringLiteral("fields.mp3"),
                               Song() + Tag({.title = title,
                                             .artist = "  Leading",
                                             .album = QByteArray::fromHex("80e9819f") + "x",
                                             .year = "1999",
                                             .comment = QByteArray(30, 'c'),
                                             .genre = 255}));
    Mp3Info info;
    info.SetFileName(path);
    EXPECT_EQ(info.Title(), QStringLiteral("abcd") + QString(26, QChar(0)));
    EXPECT_EQ(info.Artist(), QStringLiteral("  Leading"));
    // The bytes 80, e9, 81 and 9f read as Windows-1252 give the euro sign, e acute, U+0081 and Y
    // with diaeresis. Byte 81 has no character in that code page and passes through as the control
    // code of the same number. Latin-1 would turn 80 and 9f into control codes as well.
    EXPECT_EQ(info.Album(), QString::fromUtf8("\u20ac\u00e9\u0081\u0178x"));
    EXPECT_EQ(info.Year(), QStringLiteral("1999"));
    EXPECT_EQ(info.Comments(), QString(30, QLatin1Char('c')));
    EXPECT_EQ(info.Genre(), 255);

    // Counterpart to the zero-filled title: padding spaces at the end of a field are dropped,
    // while zeros are kept. Text meant for display still has to go through WithoutTagPadding.
    const QString spaces = Write(QStringLiteral("spaces.mp3"), Song() + Tag({.title = "abcd"}));
    info.SetFileName(spaces);
    EXPECT_EQ(info.Title(), QStringLiteral("abcd"));
}

TEST_F(Mp3InfoTest, TrackNumberOfAnId3v11Comment)
{
    // ID3v1.1 puts a track number in the last of the 30 comment bytes and marks it with a zero in
    // the byte before. With "Words", 24 zeros and \x04, byte 28 is zero and byte 29 is 4, so the
    // track is 4. A nonzero byte 28, or zero in both, gives track 0. An earlier zero, as in
    // "Wo\0rds", cuts the shown text but does not announce a track.
    const struct {
        const char* name;
        QByteArray comment;
        quint8 track;
        QString shown;
    } cases[] = {
        {"zero padded", "Words" + QByteArray(24, '\0') + "\x04", 4, QStringLiteral("Words")},
        {"space padded", QByteArray("Words").leftJustified(28, ' ') + QByteArray("\0\x0c", 2), 12,
         QStringLiteral("Words")},
        {"28 characters", QByteArray(28, 'c') + QByteArray("\0\xff", 2), 255, QString(28, 'c')},
        {"ID3v1.0, all text", QByteArray(30, 'c'), 0, QString(30, 'c')},
        {"ID3v1.0, zeros to the end", "Words" + QByteArray(25, '\0'), 0, QStringLiteral("Words")},
        {"a zero before text", QByteArray("Wo\0rds", 6).leftJustified(30, ' '), 0,
         QStringLiteral("Wo")},
    };
    for (const auto& c : cases) {
        // The comments are exactly 30 bytes long, so the pad byte does not reach them; it fills
        // the rest of the title behind "T".
        const QString path = Write(QStringLiteral("track.mp3"),
                                   Song() + Tag({.title = "T", .comment = c.comment, .pad = '\0'}));
        Mp3Info info;
        info.SetFileName(path);
        EXPECT_EQ(info.Track(), c.track) << c.name;
        EXPECT_EQ(WithoutTagPadding(info.Comments()), c.shown) << c.name;
    }
    Mp3Info untagged;
    // Track 0 also stands for a file without a tag, so the number alone does not tell the two
    // apart.
    untagged.SetFileName(Write(QStringLiteral("untagged.mp3"), Song()));
    EXPECT_EQ(untagged.Track(), 0);
}

TEST(WithoutTagPaddingTest, CutsAtTheFirstZeroAndDropsTrailingSpaces)
{
    EXPECT_EQ(WithoutTagPadding(QStringLiteral("Night Drone") + QString(19, QChar(0))),
              QStringLiteral("Night Drone"));
    // The order of the two steps shows here: the text is cut at the zero first and the spaces are
    // trimmed after that. Trimming first would stop at the zeros and leave three spaces behind
    // "Night Drone".
    EXPECT_EQ(WithoutTagPadding(QStringLiteral("Night Drone   ") + QString(2, QChar(0))),
              QStringLiteral("Night Drone"));
    EXPECT_EQ(WithoutTagPadding(QStringLiteral("  Leading")), QStringLiteral("  Leading"));
    EXPECT_EQ(WithoutTagPadding(QString(30, QChar(0))), QString());
    EXPECT_EQ(WithoutTagPadding(QString()), QString());
}

TEST_F(Mp3InfoTest, SettersCutOrPadAndLeaveTheFileAlone)
{
    const QByteArray bytes = Song() + Tag({.title = "Old"});
    const QString path = Write(QStringLiteral("held.mp3"), bytes);
    Mp3Info info;
    info.SetFileName(path);
    // Lengths follow the tag's fields: 40 letters are cut to 30, and the five digits of the year
    // to four. The getters return the cut text at once, without a write in between.
    info.SetTitle(QString(40, QLatin1Char('t')));
    info.SetYear(QStringLiteral("19999"));
    info.SetArtist(QString::fromUtf8("Caf\u00e9 \u2603")); // the snowman is not in the code page
    info.SetAlbum(QString());
    info.SetGenre(200);
    EXPECT_EQ(info.Title(), QString(30, QLatin1Char('t')));
    EXPECT_EQ(info.Year(), QStringLiteral("1999"));
    EXPECT_EQ(info.Artist(), QString::fromUtf8("Caf\u00e9 ?"));
    EXPECT_EQ(info.Album(), QString());
    EXPECT_EQ(info.Genre(), 200);
    // Byte for byte the same as before the setters, so nothing reaches the disk until WriteTag is
    // called.
    EXPECT_EQ(test::ReadBytes(path), bytes);

    // A new assignment drops what was set.
    info.SetFileName(path);
    EXPECT_EQ(info.Title(), QStringLiteral("Old"));
    // 255 comes from the tag in the file and replaces the 200 set above.
    EXPECT_EQ(info.Genre(), 255);
}

TEST_F(Mp3InfoTest, WriteTagAppendsToAnUntaggedFileAndReplacesAnExistingTag)
{
    const QByteArray audio = Song(3000);
    const QString path = Write(QStringLiteral("write.mp3"), audio);
    Mp3Info info;
    info.SetFileName(path);
    info.SetTitle(QString::fromUtf8("Caf\u00e9"));
    info.SetArtist(QStringLiteral("Artist"));
    info.SetAlbum(QStringLiteral("Album"));
    info.SetYear(QStringLiteral("2004"));
    info.SetComments(QStringLiteral("Comment"));
    info.SetGenre(17);
    ASSERT_TRUE(info.WriteTag());

    // Spells out the 128 bytes of the tag: marker 3, title 30, artist 30, album 30, year 4,
    // comment 30, genre 1. Texts are single-byte, so the e acute is \xe9 and "Caf\xe9" needs 26
    // spaces to fill its field. The final \x11 is genre 17.
    QByteArray expected = audio + "TAG" + "Caf\xe9" + QByteArray(26, ' ') + "Artist" +
                          QByteArray(24, ' ') + "Album" + QByteArray(25, ' ') + "2004" + "Comment" +
                          QByteArray(23, ' ') + '\x11';
    EXPECT_EQ(test::ReadBytes(path), expected);

    // Another program reads the tag back.
    {
        // The inner scope closes TagLib's file before the same path is written again below.
        TagLib::MPEG::File file(QFile::encodeName(path).constData());
        const TagLib::ID3v1::Tag* tag = file.ID3v1Tag();
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(Text(tag->title()), QString::fromUtf8("Caf\u00e9"));
        EXPECT_EQ(Text(tag->artist()), QStringLiteral("Artist"));
        EXPECT_EQ(Text(tag->album()), QStringLiteral("Album"));
        EXPECT_EQ(tag->year(), 2004u);
        EXPECT_EQ(Text(tag->comment()).trimmed(), QStringLiteral("Comment")); // keeps the padding
        EXPECT_EQ(tag->genreNumber(), 17u);
    }

    // Over the tag the file holds: only the title changes, in place.
    info.SetFileName(path);
    info.SetTitle(QStringLiteral("New"));
    ASSERT_TRUE(info.WriteTag());
    // The title starts 3 bytes into the tag, behind the marker. Replacing 30 bytes with 30 keeps
    // the length, so the comparison also fails if a second tag was appended.
    expected.replace(audio.size() + 3, 30, "New" + QByteArray(27, ' '));
    EXPECT_EQ(test::ReadBytes(path), expected);
}

TEST_F(Mp3InfoTest, WriteTagReplacesALowerCaseMarkerWithTag)
{
    const QByteArray audio = Song();
    const QString path =
        Write(QStringLiteral("lower.mp3"), audio + Tag({.title = "x", .marker = "tag"}));
    Mp3Info info;
    info.SetFileName(path);
    ASSERT_TRUE(info.WriteTag());
    const QByteArray bytes = test::ReadBytes(path);
    // The size grows by one tag only, so the lower-case marker was recognised and overwritten in
    // place. "TAGx" shows the marker in capitals directly followed by the title that was read.
    EXPECT_EQ(bytes.size(), audio.size() + 128);
    EXPECT_EQ(bytes.mid(audio.size(), 4), QByteArrayLiteral("TAGx"));
}

TEST_F(Mp3InfoTest, ClearTagZeroesMarkerAndTextsButKeepsGenreAndLength)
{
    const QByteArray audio = Frames(5); // whole frames: the tag provably follows them
    const QString path = Write(QStringLiteral("clear.mp3"),
                               audio + Tag({.title = "Title", .artist = "Artist", .genre = 42}));
    Mp3Info info;
    info.SetFileName(path);
    ASSERT_TRUE(info.ClearTag());
    // HasTag looks in the file and finds the marker gone, while the title further down still comes
    // from the object.
    EXPECT_FALSE(info.HasTag());
    // The first 127 bytes of the tag become zero and the last one, \x2a or genre 42, is kept. The
    // file does not shrink.
    EXPECT_EQ(test::ReadBytes(path), audio + QByteArray(127, '\0') + '\x2a');
    EXPECT_EQ(info.Title(), QStringLiteral("Title")); // the held tag stays

    // A write after the clear uses the blanked place again rather than adding a tag.
    info.SetFileName(path);
    info.SetTitle(QStringLiteral("Again"));
    ASSERT_TRUE(info.WriteTag());
    // The blanked tag counts as none when the path is assigned again, so the genre written is the
    // reset value 12 and not the 42 left in the file. The total length proves that the old place
    // was used.
    EXPECT_EQ(test::ReadBytes(path), audio + Tag({.title = "Again", .genre = 12}));
    ASSERT_TRUE(info.ClearTag());

    // Nothing left to clear.
    EXPECT_FALSE(info.ClearTag());
    const QString untagged = Write(QStringLiteral("untagged.mp3"), audio);
    info.SetFileName(untagged);
    EXPECT_FALSE(info.ClearTag());
    EXPECT_EQ(test::ReadBytes(untagged), audio);
}

TEST_F(Mp3InfoTest, AssigningTheSamePathTwiceGivesTheSameValues)
{
    const QString path = Write(QStringLiteral("twice.mp3"),
                               Song(4000) + Tag({.title = "T", .album = "A", .genre = 1}));
    Mp3Info info;
    info.SetFileName(path);
    // Joins the audio summary with two tag texts, so a value that accumulated or was lost on the
    // second assignment would change the string.
    const QString first = info.InfoString() + info.Title() + info.Album();
    info.SetFileName(path);
    EXPECT_EQ(info.InfoString() + info.Title() + info.Album(), first);
    EXPECT_EQ(info.Genre(), 1);
    // The file size includes the tag: 4000 bytes of song and 128 of tag.
    EXPECT_EQ(info.FileBytes(), 4128);
}

// A frame count times the song; the bit rate is then its average. A count the song's size
// cannot hold is damage: its frames are counted instead.
TEST_F(Mp3InfoTest, XingFrameCount)
{
    struct Case {
        const char* name;
        QByteArray start; // then frames of 128 kbit/s up to the size
        qint64 size;
        qint32 frames;
        qint32 seconds;
        qint16 kbits;
    };
    // In an MPEG-1 frame the Xing mark follows the 4-byte header and the side information, which
    // takes 17 bytes for a single channel and 32 for two. That puts it at 21 here instead of 36.
    // The first header is exchanged for a single-channel one, and two frames with the same header
    // follow.
    QByteArray mono = XingSong(8000, 0, "Xing", 21);
    mono.replace(0, 4, QByteArray::fromHex("fffb90c4"));
    mono += Frames(2, QByteArray::fromHex("fffb90c4"));
    constexpr qint64 Gigabyte = 1024 * 1024 * 1024;
    // An MPEG-1 Layer III frame holds 1152 samples, so 8000 frames at 44100 Hz last 208.98
    // seconds, shown as 208; 24,000,000 bits over that time are 115 kbit/s. Without a usable
    // count, the size decides: 24,000,000 / 128,000 is 187.5, shown as 187. "Info" keeps its count
    // for the length but takes 128 from the frame. A count of 77 would mean two seconds for 3 MB,
    // so the size times the song, although Frames() still returns 77.
    const Case cases[] = {
        {"count 8000", XingSong(8000, 0), 3000000, 8000, 208, 115},
        {"whole four bytes", XingSong(0x01000000, 2), Gigabyte, 0x01000000, 438261, 20},
        {"single channel: at 21", mono, 3000000, 8000, 208, 115},
        {"letter case counts", XingSong(8000, 0, "xing"), 3000000, 0, 187, 128},
        {"a count of years: damaged", XingSong(0x80000000, 0), 3000000, 0, 187, 128},
        {"Info of a constant rate", XingSong(8000, 0, "Info"), 3000000, 8000, 208, 128},
        {"a count the bytes cannot hold", Bytes(1) + XingSong(77, 0), 3000000, 77, 187, 128},
    };
    for (const Case& c : cases) {
        // Beyond 3 MB the song is sparse; its count alone times it.
        const QString path = Write(QStringLiteral("xing.mp3"),
                                   test::CbrSong(qMin<qint64>(c.size, 3000000), c.start));
        ASSERT_TRUE(QFile(path).resize(c.size));
        Mp3Info info;
        info.SetFileName(path);
        EXPECT_EQ(info.Frames(), c.frames) << c.name;
        EXPECT_EQ(info.Seconds(), c.seconds) << c.name;
        EXPECT_EQ(info.kbits(), c.kbits) << c.name;
        EXPECT_EQ(info.Hz(), 44100) << c.name;
    }
}

// The first frame is sought behind the tags and confirmed by the next one; with none,
// every MPEG value keeps its reset value rather than being decoded from whatever bytes
// stand there.
TEST_F(Mp3InfoTest, FirstFrameAndTheResultWithoutOne)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        qint16 version; // 0: no frame
        qint16 layer;
        qint32 hz;
        qint16 kbits;
    };
    // The picture is filled with 0xFF, which resembles the start of a frame header, so the ID3v2
    // tag has to be skipped by its length. Version 25 stands for MPEG 2.5. Frame lengths follow
    // from rate and frequency: 144 * 192000 / 44100 gives 626 for Layer II, and 72 * 64000 / 22050
    // gives 208 for MPEG-2. The lone header has thousands of bytes behind it but no second frame,
    // so it is not accepted.
    const Case cases[] = {
        {"frames behind 4999 bytes of junk", Bytes(4999) + Frames(3), 1, 3, 44100, 128},
        {"behind an ID3v2 tag with a picture",
         test::Id3v2(3, test::TextFrame("APIC", QByteArray(30000, char(0xFF)))) + Frames(3), 1, 3,
         44100, 128},
        {"MPEG-2 frames", Frames(3, QByteArray::fromHex("fff38044"), 208), 2, 3, 22050, 64},
        {"MPEG 2.5 frames", Frames(3, QByteArray::fromHex("ffe32864"), 144), 25, 3, 8000, 16},
        {"Layer II frames", Frames(3, QByteArray::fromHex("fffda004"), 626), 1, 2, 44100, 192},
        {"a lone header", Bytes(6000, {{0, Cbr128}}), 0, 0, 0, 0},
        {"text", QByteArray(6000, 'x'), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("search.mp3"), c.bytes);
        Mp3Info info;
        info.SetFileName(path);
        const bool found = c.version != 0;
        EXPECT_EQ(info.FileBytes(), c.bytes.size()) << c.name;
        EXPECT_EQ(info.MpegVersion(), c.version) << c.name;
        EXPECT_EQ(info.LayerVersion(), c.layer) << c.name;
        EXPECT_EQ(info.Hz(), c.hz) << c.name;
        EXPECT_EQ(info.kbits(), c.kbits) << c.name;
        EXPECT_EQ(info.CHANNELS(), found ? 2 : 0) << c.name;
        EXPECT_EQ(info.Mode().isEmpty(), !found) << c.name;
        EXPECT_EQ(info.Original().isEmpty(), !found) << c.name;
        EXPECT_EQ(info.InfoString().isEmpty(), !found) << c.name;
        // The name and the size are held even when no frame is found; a file without audio is
        // still an assigned file, unlike the paths that are refused.
        EXPECT_EQ(info.FileName(), path) << c.name;
    }
}

TEST_F(Mp3InfoTest, AFrameAcrossTheFirstChunkReadsItsXingCountBehindIt)
{
    // The frame starts at byte 4090, so a first read of 4096 bytes would hold its header but not
    // the count, whose mark follows 36 bytes later. The missing part has to be fetched before the
    // count is read.
    const QString path = Write(QStringLiteral("late.mp3"), Bytes(4090) + XingSong(1234, 2));
    Mp3Info info;
    info.SetFileName(path);
    EXPECT_EQ(info.Frames(), 1234);
    EXPECT_EQ(info.Hz(), 44100);
}

TEST_F(Mp3InfoTest, SizesAndLengthsAbove2GB)
{
    // Sparse, with frames at its start and halfway through, where a song without a count
    // is looked at.
    constexpr qint64 Size = qint64(3) * 1024 * 1024 * 1024;
    const QString path = test::WriteSparse(folder.File(QStringLiteral("huge.mp3")), Size,
                                           {{0, Frames(2)}, {Size / 2, Frames(3)}});
    Mp3Info info;
    info.SetFileName(path);
    EXPECT_EQ(info.FileBytes(), Size);
    EXPECT_EQ(info.Seconds(), 201326);
    EXPECT_EQ(info.kbits(), 128);
    EXPECT_TRUE(info.InfoString().startsWith(
        QStringLiteral("Size: 3221225472 bytes\r\nLength: 201326 seconds\r\n")));
}

// No MPEG header to decode: the length, rates and channels of the file's own headers.
TEST_F(Mp3InfoTest, WaveAndWmaFiles)
{
    const QString stereo = Write(QStringLiteral("stereo.wav"), test::ToneWav(5.0, 440.0, 44100, 2));
    const QString mono = Write(QStringLiteral("mono.wav"), test::ToneWav(2.5, 440.0, 22050, 1));
    const QString wma = folder.File(QStringLiteral("song.wma"));
    ASSERT_TRUE(test::MakeWma(wma, 5.0));
    struct Case {
        QString path;
        qint32 seconds;
        qint32 hz;
        qint16 kbits;
        qint16 channels;
        const char* mode;
    };
    // Lengths are cut to whole seconds, so 2.5 becomes 2, but rates are rounded: 44100 * 2 * 16
    // bits give 1411 kbit/s and 22050 * 16 give 352.8, shown as 353. The -1 for WMA marks a rate
    // that is not fixed here and only has to be positive.
    const Case cases[] = {
        {stereo, 5, 44100, 1411, 2, "Stereo"},
        {mono, 2, 22050, 353, 1, "Single Channel"},
        {wma, 5, 44100, -1, 2, "Stereo"},
    };
    for (const Case& c : cases) {
        Mp3Info info;
        info.SetFileName(c.path);
        EXPECT_EQ(info.Seconds(), c.seconds) << c.path.toStdString();
        EXPECT_EQ(info.Hz(), c.hz) << c.path.toStdString();
        if (c.kbits >= 0) {
            EXPECT_EQ(info.kbits(), c.kbits) << c.path.toStdString();
        } else {
            EXPECT_GT(info.kbits(), 0) << c.path.toStdString();
        }
        EXPECT_EQ(info.CHANNELS(), c.channels) << c.path.toStdString();
        EXPECT_EQ(info.Mode(), QLatin1StringView(c.mode)) << c.path.toStdString();
        EXPECT_EQ(info.MpegVersion(), 0) << c.path.toStdString();
        EXPECT_EQ(info.LayerVersion(), 0) << c.path.toStdString();
        // The summary text belongs to MPEG songs; it stays empty here even though length, rate and
        // channels are known.
        EXPECT_EQ(info.InfoString(), QString()) << c.path.toStdString();
    }
}

TEST_F(Mp3InfoTest, FileGoneOrReplacedBetweenCalls)
{
    const QByteArray bytes = Song() + Tag({.title = "Gone"});
    const QString path = Write(QStringLiteral("gone.mp3"), bytes);
    Mp3Info info;
    info.SetFileName(path);
    ASSERT_TRUE(info.HasTag());

    ASSERT_TRUE(QFile::remove(path));
    // The object still holds path and tag, but these calls go back to the disk and must cope with
    // what they find there.
    EXPECT_FALSE(info.HasTag());
    EXPECT_FALSE(info.WriteTag());
    EXPECT_FALSE(info.ClearTag());
    EXPECT_FALSE(QFile::exists(path)); // not created by the write

    // A pipe now stands under the path the object already holds. The check for an ordinary file is
    // therefore needed at each access and not only in SetFileName, or these calls could block.
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    EXPECT_FALSE(info.HasTag());
    EXPECT_FALSE(info.WriteTag());
    info.SetFileName(path);
    ExpectResetValues(info, "pipe");
}

TEST_F(Mp3InfoTest, ReadOnlyAndUnreadableFilesAreNotChanged)
{
    // The calls below run under another account, which has to be able to reach the files inside
    // the temporary folder.
    test::OpenToEverybody(folder.Path());
    const QByteArray untagged = Song();
    const QByteArray tagged = Song() + Tag({.title = "Kept", .genre = 7});
    const QString readOnly = Write(QStringLiteral("readonly.mp3"), untagged);
    const QString readOnlyTagged = Write(QStringLiteral("readonly-tagged.mp3"), tagged);
    const QString unreadable = Write(QStringLiteral("unreadable.mp3"), tagged);
    chmod(QFile::encodeName(readOnly).constData(), 0444);
    chmod(QFile::encodeName(readOnlyTagged).constData(), 0444);
    // Mode 0200 gives read permission to nobody, while 0444 above allows reading but no writing.
    chmod(QFile::encodeName(unreadable).constData(), 0200);

    // Permission bits do not stop root, so the calls run as an unprivileged user to give the same
    // result whoever starts the tests. The findings are gathered as text and checked by one
    // expectation outside.
    const QString report = test::RunAsNobody([&] {
        QStringList problems;
        Mp3Info info;
        info.SetFileName(readOnly);
        info.SetTitle(QStringLiteral("New"));
        if (info.WriteTag())
            problems << QStringLiteral("WriteTag on a read-only file succeeded");
        info.SetFileName(readOnlyTagged);
        if (info.Title() != QStringLiteral("Kept") || !info.HasTag())
            problems << QStringLiteral("the read-only tag was not read");
        if (info.WriteTag() || info.ClearTag())
            problems << QStringLiteral("a read-only tag was changed");
        info.SetFileName(unreadable);
        // Differs from a refused path in one point: the file exists and is ordinary, so its name
        // is kept, while size and title stay at their reset values.
        if (info.FileName() != unreadable || info.FileBytes() != 0 || !info.Title().isEmpty() ||
            info.HasTag() || info.WriteTag() || info.ClearTag())
            problems << QStringLiteral("the unreadable file did not give reset values");
        return problems.join(QStringLiteral("; "));
    });
    EXPECT_EQ(report, QString());
    EXPECT_EQ(test::ReadBytes(readOnly), untagged);
    EXPECT_EQ(test::ReadBytes(readOnlyTagged), tagged);
    // The owner needs read permission again before the bytes can be compared.
    chmod(QFile::encodeName(unreadable).constData(), 0600);
    EXPECT_EQ(test::ReadBytes(unreadable), tagged);
}

TEST_F(Mp3InfoTest, AnAppendThatFailsHalfwayIsCutOffAgain)
{
    test::OpenToEverybody(folder.Path());
    const QByteArray audio = Song(3000);
    const QString path = Write(QStringLiteral("limit.mp3"), audio);
    chmod(QFile::encodeName(path).constData(), 0666);

    const QString report = test::RunAsNobody([&] {
        // Only 50 of the tag's 128 bytes fit under the file size limit.
        const QString limited = test::LimitFileSize(rlim_t(audio.size() + 50));
        if (!limited.isEmpty())
            return limited;
        Mp3Info info;
        info.SetFileName(path);
        info.SetTitle(QStringLiteral("Too long for the disk"));
        return info.WriteTag() ? QStringLiteral("WriteTag reported success") : QString();
    });
    EXPECT_EQ(report, QString());
    // WriteTag must restore the old length after the failure; otherwise 50 bytes of a partial tag
    // would remain behind the song.
    EXPECT_EQ(test::ReadBytes(path), audio);
}

// Same fixture under a suite name of its own, so a filter can select or leave out the tests that
// need real encoded files.
class RealMp3Test : public Mp3InfoTest {};

TEST_F(RealMp3Test, EncodedSongs)
{
    const QString cbr = folder.File(QStringLiteral("cbr.mp3"));
    const QString vbr = folder.File(QStringLiteral("vbr.mp3"));
    const QString mono = folder.File(QStringLiteral("mono.mp3"));
    const QString mpeg2 = folder.File(QStringLiteral("mpeg2.mp3"));
    const QString picture = folder.File(QStringLiteral("cover.png"));
    const QString covered = folder.File(QStringLiteral("covered.mp3"));
    ASSERT_TRUE(test::MakeMp3(cbr, 3.0, {QStringLiteral("-b"), QStringLiteral("128")}));
    ASSERT_TRUE(test::MakeMp3(vbr, 3.0, {QStringLiteral("-V"), QStringLiteral("2")}));
    ASSERT_TRUE(test::MakeMp3(mono, 3.0, {QStringLiteral("-m"), QStringLiteral("m")}));
    ASSERT_TRUE(test::MakeMp3(mpeg2, 3.0, {QStringLiteral("--resample"), QStringLiteral("22.05")}));
    ASSERT_TRUE(test::MakePicture(picture));
    ASSERT_TRUE(test::AddCoverPicture(cbr, picture, covered));

    // Beside TagLib's reading of each song.
    for (const QString& path : {cbr, vbr, mono, mpeg2, covered}) {
        TagLib::MPEG::File file(QFile::encodeName(path).constData());
        ASSERT_NE(file.audioProperties(), nullptr);
        Mp3Info info;
        info.SetFileName(path);
        EXPECT_EQ(info.FileBytes(), QFileInfo(path).size());
        EXPECT_EQ(info.Hz(), file.audioProperties()->sampleRate()) << path.toStdString();
        // Seconds() is a whole number cut downwards, so it may lie almost one second below
        // TagLib's value in milliseconds.
        EXPECT_NEAR(info.Seconds(), file.audioProperties()->lengthInMilliseconds() / 1000.0, 1.0)
            << path.toStdString();
        EXPECT_NEAR(info.kbits(), file.audioProperties()->bitrate(), 2) << path.toStdString();
        // The pointer is null for a song without such a header, and then there is no count to
        // compare.
        if (const TagLib::MPEG::XingHeader* xing = file.audioProperties()->xingHeader()) {
            EXPECT_EQ(info.Frames(), qint32(xing->totalFrames())) << path.toStdString();
        }
    }

    Mp3Info info;
    info.SetFileName(cbr);
    EXPECT_EQ(info.MpegVersion(), 1);
    EXPECT_EQ(info.LayerVersion(), 3);
    EXPECT_EQ(info.kbits(), 128);
    EXPECT_EQ(info.Mode(), QStringLiteral("Joint Stereo"));
    // Three seconds at 44100 Hz are about 115 frames of 1152 samples. The exact number depends on
    // the encoder's padding, so only a lower bound is checked.
    EXPECT_GT(info.Frames(), 100); // the encoder's "Info" header counts them
    EXPECT_FALSE(info.HasTag());

    info.SetFileName(mono);
    EXPECT_EQ(info.Mode(), QStringLiteral("Single Channel"));
    EXPECT_EQ(info.CHANNELS(), 1);

    info.SetFileName(mpeg2);
    EXPECT_EQ(info.MpegVersion(), 2);
    EXPECT_EQ(info.Hz(), 22050);

    // A tag written here leaves the audio as TagLib saw it.
    int length = 0;
    int bitrate = 0;
    {
        // Length and bit rate are copied out and the file is closed at the end of the scope,
        // before the tag is appended. The later comparison uses a new TagLib object, which reads
        // the changed file from disk.
        TagLib::MPEG::File before(QFile::encodeName(cbr).constData());
        length = before.audioProperties()->lengthInMilliseconds();
        bitrate = before.audioProperties()->bitrate();
    }
    info.SetFileName(cbr);
    info.SetTitle(QStringLiteral("Tone"));
    info.SetGenre(8);
    ASSERT_TRUE(info.WriteTag());
    TagLib::MPEG::File file(QFile::encodeName(cbr).constData());
    ASSERT_NE(file.ID3v1Tag(), nullptr);
    EXPECT_EQ(Text(file.ID3v1Tag()->title()), QStringLiteral("Tone"));
    EXPECT_EQ(Text(file.ID3v1Tag()->genre()), QStringLiteral("Jazz"));
    EXPECT_EQ(file.audioProperties()->lengthInMilliseconds(), length);
    EXPECT_EQ(file.audioProperties()->bitrate(), bitrate);
}

} // namespace
} // namespace zel
