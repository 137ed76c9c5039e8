/*
 * Checks what ReadSongFacts makes of MPEG, WAVE and ASF songs: format, length, bit rate and where
 * the first frame starts. Builders here and in the fixtures put songs together byte by byte; the
 * fixture class writes them to a temporary file, opens that and asks for the facts or for
 * EndsWithBlankedTag. Tables of named cases drive the tests, and the name is printed with a
 * failure. Many expected numbers are worked out from the sizes the builders write, so a change to
 * a builder can shift several tables at once. One test compares encoded songs with ffprobe
 * instead, and the ID3v2 header check needs no file.
 */
#include "metadata/songfacts.h"

#include "metadata/mp3bytes.h"
#include "metadata/musicfile.h"
#include "support/fixtures.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace zel {
namespace {

using test::Bytes;
using test::Cbr128;
using test::Cbr128Length;
using test::CbrSong;
using test::Count;
using test::Frames;
using test::Id3v2;
using test::Tag;
using test::TextFrame;
using test::XingSong;

// Writes value with its low byte first, in as many bytes as asked: Le(0x161, 2) gives 61 01. Bits
// above the requested width are dropped, which lets a 64-bit size go into a 4-byte field.
QByteArray Le(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

// A negative declared size means the true one. Zero is a value of its own here, because the case
// of a WAVE written to a pipe needs a size field of 0 in front of real data.
QByteArray Chunk(const QByteArray& id, const QByteArray& body, qint64 declared = -1)
{
    QByteArray chunk = id + Le(quint64(declared >= 0 ? declared : body.size()), 4) + body;
    // RIFF chunks start at even offsets, and the size field does not count the pad byte: a body of
    // 23 bytes declares 23 and takes 8 + 24 bytes.
    if (body.size() % 2)
        chunk += '\0';
    return chunk;
}

QByteArray FormatChunk(int channels, int rate, int bits)
{
    // Bytes of one sample over all channels: 2 * 16 / 8 = 4, so 44100 Hz gives a byte rate of
    // 176400 and a bit rate of 1411.
    const int align = channels * bits / 8;
    return Chunk("fmt ", Le(1, 2) + Le(channels, 2) + Le(rate, 4) + Le(quint64(rate) * align, 4) +
                             Le(align, 2) + Le(bits, 2));
}

QByteArray Riff(const QByteArray& chunks, const QByteArray& magic = "RIFF")
{
    // The size counts the four bytes of "WAVE" and the chunks, but neither the magic nor the size
    // field itself.
    return magic + Le(4 + chunks.size(), 4) + "WAVE" + chunks;
}

const QByteArray AsfHeaderId = QByteArray::fromHex("3026b2758e66cf11a6d900aa0062ce6c");
const QByteArray AsfFileId = QByteArray::fromHex("a1dcab8c47a9cf118ee400c00c205365");
const QByteArray AsfStreamId = QByteArray::fromHex("9107dcb7b7a9cf118ee600c00c205365");
const QByteArray AsfAudioId = QByteArray::fromHex("409e69f84d5bcf11a8fd00805f5c442b");

QByteArray AsfObject(const QByteArray& id, const QByteArray& body)
{
    // Unlike a RIFF chunk, an ASF object counts its own header in its size: 16 bytes of id and 8
    // of size make the 24.
    return id + Le(24 + body.size(), 8) + body;
}

// A WMA file's header object: the file properties (a play time in 100 ns, a preroll in
// ms), an unrelated object and an audio stream, then the bytes of the data object.
QByteArray Asf(quint64 duration, quint64 preroll, quint32 flags, qint64 dataBytes = 4000,
               bool withFileProperties = true)
{
    // The fields have fixed places. The file size comes right behind the 16 bytes of the file id,
    // and the replacement further down relies on that offset.
    QByteArray file = QByteArray(16, 'f') + Le(0, 8) /* file size, set below */ + Le(0, 8) +
                      Le(10, 8) + Le(duration, 8) + Le(duration, 8) + Le(preroll, 8) +
                      Le(flags, 4) + Le(3200, 4) + Le(3200, 4) + Le(128000, 4);
    // The byte rate of 16000 is where the expected 128 kbit/s comes from: 16000 * 8 / 1000. The 10
    // in front of the last bytes is the length of the extra data that follows, so the two must
    // change together.
    const QByteArray format = Le(0x161, 2) + Le(2, 2) + Le(44100, 4) + Le(16000, 4) + Le(2973, 2) +
                              Le(16, 2) + Le(10, 2) + QByteArray(10, 'x');
    const QByteArray stream = AsfAudioId + QByteArray(16, 'e') + Le(0, 8) +
                              Le(quint64(format.size()), 4) + Le(0, 4) + Le(1, 2) + Le(0, 4) +
                              format;
    // The unrelated object stands between the file properties and the stream, so a reader has to
    // step over it by its size to reach the audio format.
    QByteArray objects = AsfObject(QByteArray(16, 'u'), QByteArray(300, 'u'));
    // Two objects are there in any case, the unrelated one and the stream; the file properties
    // make it three.
    int count = 2;
    if (withFileProperties) {
        // The file properties go first. The offset at which the file size is filled in holds for
        // that place alone.
        objects = AsfObject(AsfFileId, file) + objects;
        ++count;
    }
    objects += AsfObject(AsfStreamId, stream);
    // The header's size covers its own 30 bytes (16 of id, 8 of size, 4 of count and 2 more) and
    // its objects, but not the data bytes behind them.
    QByteArray header = AsfHeaderId + Le(30 + objects.size(), 8) + Le(count, 4) + "\x01\x02";
    QByteArray all = header + objects + QByteArray(dataBytes, 'd');
    // The total is known only once everything is joined, so it is filled in last, at 30 + 24 + 16
    // = 70: behind the header, the object's id and size, and the file id.
    if (withFileProperties)
        all.replace(30 + 24 + 16, 8, Le(quint64(all.size()), 8));
    return all;
}

class SongFactsTest : public ::testing::Test {
protected:
    // Returns the facts of a song of these bytes, cut or extended to size where that is not
    // negative. The reads are expected to succeed for text and empty files too: no song is an
    // answer, not an error. The checks are EXPECT because gtest's ASSERT cannot stand in a
    // function that returns a value.
    SongFacts Read(const QByteArray& bytes, qint64 size = -1)
    {
        const QString path = test::WriteBytes(folder.File(QStringLiteral("song")), bytes);
        // Growing a file this way adds zero bytes without writing them, so a song of 3 GB costs
        // hardly any disk space.
        if (size >= 0) {
            EXPECT_TRUE(QFile(path).resize(size));
        }
        MusicFile file;
        EXPECT_EQ(file.Open(path, MusicFile::Access::Read), MusicFile::OpenResult::Opened);
        SongFacts facts;
        EXPECT_TRUE(ReadSongFacts(file, facts));
        return facts;
    }

    // Asks whether the file ends with the place of a blanked tag. It writes to a name of its own
    // and leaves the song of Read alone.
    bool Blanked(const QByteArray& bytes)
    {
        const QString path = test::WriteBytes(folder.File(QStringLiteral("blank")), bytes);
        MusicFile file;
        EXPECT_EQ(file.Open(path, MusicFile::Access::Read), MusicFile::OpenResult::Opened);
        return EndsWithBlankedTag(file);
    }

    test::TempFolder folder;
};

// The first frame is where the audio starts, behind the tags, and is taken only with the
// frame behind it; a lone pair of sync bytes is not a song.
TEST_F(SongFactsTest, FindsTheFirstFrameBehindTheTags)
{
    // A picture's bytes are full of sync-like pairs.
    QByteArray picture(30000, '\0');
    // Each pair is FF FB, the first two bytes of an MPEG-1 Layer III header. A search that did not
    // step over the tag by its size would stop at one of them.
    for (qsizetype i = 0; i < picture.size(); i += 2) {
        picture[i] = char(0xFF);
        picture[i + 1] = char(0xFB);
    }
    // The third argument is the padding, zero bytes that the tag's size includes. The offset
    // expected for the first frame is therefore the whole v23.size().
    const QByteArray v23 = Id3v2(3, TextFrame("TIT2", "Song") + TextFrame("APIC", picture), 500);
    const QByteArray v24Footer =
        Id3v2(4, TextFrame("TIT2", "Song", 4), 0, 0x10) + "3DI" + QByteArray(7, '\0');
    const QByteArray v22 = Id3v2(2, TextFrame("TT2", "Song"), 20);
    const QByteArray mpeg2 = QByteArray::fromHex("fff38044");  // 64k 22.05 kHz: 208 bytes
    const QByteArray mpeg25 = QByteArray::fromHex("ffe32864"); // 16k 8 kHz: 144 bytes
    const QByteArray layer2 = QByteArray::fromHex("fffda004"); // 192k 44.1 kHz: 626 bytes
    const QByteArray layer1 = QByteArray::fromHex("ffffe804"); // 448k 32 kHz: 672 bytes
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 frameAt; // -1: no MPEG audio
        // MPEG 2.5 is kept as 25 so that the version stays a whole number.
        qint16 version = 1;
        qint16 layer = 3;
    };
    // A single frame counts as a song when it ends where the file or its ID3v1 tag does. Behind
    // junk more proof is asked: two frames and then other bytes are refused, three frames are
    // taken.
    const Case cases[] = {
        {"frames from the start", Frames(3), 0},
        {"behind an ID3v2.3 tag with a picture", v23 + Frames(3), v23.size()},
        {"behind an ID3v2.4 tag and its footer", v24Footer + Frames(3), v24Footer.size()},
        {"behind an ID3v2.2 tag", v22 + Frames(3), v22.size()},
        {"behind two tags", v22 + v23 + Frames(3), v22.size() + v23.size()},
        {"behind padding the tag does not count", v22 + QByteArray(700, '\0') + Frames(4),
         v22.size() + 700},
        {"MPEG-2", Frames(3, mpeg2, 208), 0, 2},
        {"MPEG 2.5", Frames(3, mpeg25, 144), 0, 25},
        {"Layer II", Frames(3, layer2, 626), 0, 1, 2},
        {"Layer I", Frames(3, layer1, 672), 0, 1, 1},
        {"one frame filling the file", Frames(1), 0},
        {"one frame before an ID3v1 tag", Frames(1) + Tag({.title = "x"}), 0},
        {"a header with no frame behind it", Cbr128 + QByteArray(3000, 'x'), -1},
        {"a header whose next one is another stream's",
         Frames(1) + Frames(1, mpeg2, 208) + QByteArray(500, 'x'), -1},
        {"sync bytes after junk need two frames behind them",
         QByteArray(100, 'j') + Frames(2) + QByteArray(500, 'x'), -1},
        {"junk before two frames", QByteArray(100, 'j') + Frames(3), 100},
        {"70000 bytes of junk", QByteArray(70000, 'j') + Frames(3), 70000},
        {"text", QByteArray(6000, 'x'), -1},
        {"empty", QByteArray(), -1},
    };
    for (const Case& c : cases) {
        const SongFacts facts = Read(c.bytes);
        EXPECT_EQ(facts.FileBytes, c.bytes.size()) << c.name;
        // Both sides are compared as truth values, so this also fails when a case without audio is
        // wrongly taken for MPEG. Its offset must then be -1 as well.
        EXPECT_EQ(facts.Format == SongFormat::Mpeg, c.frameAt >= 0) << c.name;
        EXPECT_EQ(facts.FrameOffset, c.frameAt) << c.name;
        if (c.frameAt >= 0) {
            EXPECT_EQ(facts.Frame.Version, c.version) << c.name;
            EXPECT_EQ(facts.Frame.Layer, c.layer) << c.name;
        }
    }
}

// A constant rate is timed by the audio bytes, the file less its tags; a frame count
// times the song by its samples.
TEST_F(SongFactsTest, LengthsAndBitRates)
{
    // The padding of 20000 bytes would add 1.25 s at 16000 bytes a second if the tag were counted
    // as audio.
    const QByteArray v23 = Id3v2(3, TextFrame("TIT2", "Song"), 20000);
    // An encoder may give its Info frame another rate than the stream's: ffmpeg makes
    // room for it in a 32k stream with a 64k frame.
    QByteArray infoOfItsOwn = XingSong(1000, 0, "Info");
    // The new header is that of a 64k frame, which is 208 bytes long, so the frame is cut to that
    // length before the stream's own frames follow. Left at 417 bytes, the next header would not
    // be where this one says.
    infoOfItsOwn.replace(0, 4, QByteArray::fromHex("fffb5044"));
    infoOfItsOwn = infoOfItsOwn.left(208) + Frames(1000);
    // The byte count of 500000 differs from the file's 3000000 on purpose. The expected 306 comes
    // from the file: 3000000 * 8 / 78.37 s. The field would have given 51.
    const QByteArray vbri = Bytes(Cbr128Length, {{0, Cbr128},
                                                 {36, "VBRI"},
                                                 {40, QByteArray::fromHex("0001")},
                                                 {46, Count(500000)},
                                                 {50, Count(3000)}}) +
                            Frames(2);
    QByteArray noCount = XingSong(8000, 0);
    // The marker is at 36, its four bytes of flags at 40 to 43. Bit 0x01 in the last one would
    // announce the frame count, and 0x06 leaves it out.
    noCount[43] = 0x06; // bytes and table of contents, no frame count
    const QByteArray mono = QByteArray::fromHex("fffb90c4");
    // The marker stands behind the 4 header bytes and the side information, which is 17 bytes for
    // MPEG-1 mono and 32 for stereo. Hence 21 here and 36 elsewhere.
    QByteArray monoXing = XingSong(8000, 0, "Xing", 21) + Frames(2, mono);
    monoXing.replace(0, 4, mono);
    // MPEG-2 stereo also has 17 bytes of side information, so its marker is at 21 too. Its Layer
    // III frames hold 576 samples, half of MPEG-1's, which the expected length has to follow.
    QByteArray mpeg2Xing = Bytes(208, {{0, QByteArray::fromHex("fff38044")},
                                       {21, "Xing"},
                                       {25, QByteArray::fromHex("00000001")},
                                       {29, Count(4000)}}) +
                           Frames(2, QByteArray::fromHex("fff38044"), 208);
    // A header that announces a CRC is followed by its two bytes, which move the marker from 36 to
    // 38.
    QByteArray crcXing = XingSong(8000, 2, "Xing", 38);
    crcXing.replace(0, 4, QByteArray::fromHex("fffa9044"));
    // Frames of 64 and 320 kbit/s by turns, with no header that counts them.
    const QByteArray rate64 = QByteArray::fromHex("fffb5044");  // 208 bytes
    const QByteArray rate320 = QByteArray::fromHex("fffbe044"); // 1044 bytes
    // One pair of frames is 208 + 1044 bytes, 626 on average. Over 1152 / 44100 s that is 191.7
    // kbit/s, the 192 expected below.
    QByteArray varying;
    for (int i = 0; i < 1000; ++i)
        varying += i % 2 ? Frames(1, rate320, 1044) : Frames(1, rate64, 208);
    // An encoder gives a silent start one low rate throughout; the rate changes after it.
    const QByteArray silenceFirst = Frames(400, rate64, 208) + varying;
    // A stream of 400 kbit/s in free format: no rate in the header, frames of 1306 bytes.
    const QByteArray freeFormat = Frames(1000, QByteArray::fromHex("fffb0044"), 1306);

    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 size; // -1: as the bytes; else sparse up to it
        // Lengths are given as frames times seconds per frame wherever the frames are to decide.
        // The 250 s of the plain cases are 4000000 / 16000 bytes a second.
        double seconds;
        // Rounded to whole kbit/s. For the Xing song it is 3000000 * 8 / 208.98 s = 114.8, so 115;
        // after the silent start it is 709200 * 8 / 36.57 s, so 155.
        qint32 bitRate;
        // The count as the song's header gives it, or 0 without one. It is reported even where it
        // is not believed: the header that says 20 still gives 20, while the length comes from
        // 9591 frames.
        qint64 frames;
        bool variable;
    };
    // One MPEG-1 Layer III frame lasts about 26.12 ms at 44100 Hz.
    const double frame = 1152 / 44100.0;
    // In 4000000 bytes there are 9592 whole frames of 417 bytes; the first carries the Xing header
    // and is no music, which leaves 9591. In the 3 GB file the header says 2000 but 1999 frames
    // are found, and those give the length. A hundred frames followed by zeros last 2.6 s, not the
    // 250 s the file's size suggests.
    const Case cases[] = {
        {"4000000 bytes at 128k", CbrSong(4000000), -1, 250, 128, 0, false},
        {"an ID3v1 tag is no audio", CbrSong(4000000) + Tag({.title = "T"}), -1, 250, 128, 0,
         false},
        {"an ID3v2 tag is no audio", v23 + CbrSong(4000000), -1, 250, 128, 0, false},
        {"Xing count", XingSong(8000, 2), 3000000, 8000 * frame, 115, 8000, true},
        {"Info count of a constant rate", XingSong(1000, 999, "Info"), -1, 1000 * frame, 128, 1000,
         false},
        {"Info frame of a rate of its own", infoOfItsOwn, -1, 1000 * frame, 128, 1000, false},
        {"VBRI count", vbri, 3000000, 3000 * frame, 306, 3000, true},
        {"Xing of a mono frame at 21", monoXing, 3000000, 8000 * frame, 115, 8000, true},
        {"Xing of an MPEG-2 frame at 21", mpeg2Xing, 1000000, 4000 * 576 / 22050.0, 77, 4000, true},
        {"Xing behind a CRC", crcXing, 3000000, 8000 * frame, 115, 8000, true},
        // No count to go by: the frames are counted, each by its header.
        {"Xing without a count", CbrSong(4000000, noCount), -1, 9591 * frame, 128, 0, false},
        {"Xing counting 0 frames", CbrSong(4000000, XingSong(0, 0)), -1, 9591 * frame, 128, 0,
         false},
        {"a count the song's bytes cannot hold", CbrSong(4000000, XingSong(20, 0)), -1,
         9591 * frame, 128, 20, false},
        {"a count beside a file of nothing", XingSong(2000, 1999), qint64(3) << 30, 1999 * frame,
         128, 2000, false},
        {"rates that vary from the first frames on", varying, -1, 1000 * frame, 192, 0, true},
        {"rates that vary after a silent start", silenceFirst, -1, 1400 * frame, 155, 0, true},
        {"frames of one rate that end halfway", Frames(100), 4000000, 100 * frame, 128, 0, false},
        {"free format", freeFormat, -1, 1000 * frame, 400, 0, false},
    };
    for (const Case& c : cases) {
        const SongFacts facts = Read(c.bytes, c.size);
        EXPECT_EQ(facts.Format, SongFormat::Mpeg) << c.name;
        EXPECT_NEAR(facts.Seconds, c.seconds, 1e-6) << c.name;
        EXPECT_EQ(facts.BitRate, c.bitRate) << c.name;
        EXPECT_EQ(facts.Frames, c.frames) << c.name;
        EXPECT_EQ(facts.VariableRate, c.variable) << c.name;
        // The comparison goes through std::string so that it compares the characters; two plain
        // char pointers would be compared by address.
        EXPECT_EQ(facts.SampleRate,
                  c.name == std::string("Xing of an MPEG-2 frame at 21") ? 22050 : 44100)
            << c.name;
    }
}

// A large file of a constant rate is timed by its bytes: sparse, with frames at its start
// and halfway, where a song without a count is looked at.
TEST_F(SongFactsTest, ConstantRateAbove2GB)
{
    // The qint64 makes the product 64 bits wide, as 3 GB does not fit an int.
    constexpr qint64 Size = qint64(3) * 1024 * 1024 * 1024;
    const QString path = test::WriteSparse(folder.File(QStringLiteral("huge.mp3")), Size,
                                           {{0, Frames(2)}, {Size / 2 + 1000, Frames(3)}});
    MusicFile file;
    ASSERT_EQ(file.Open(path, MusicFile::Access::Read), MusicFile::OpenResult::Opened);
    SongFacts facts;
    ASSERT_TRUE(ReadSongFacts(file, facts));
    // 3221225472 bytes at 16000 a second. An offset or size cut to 32 bits anywhere on the way
    // would give another length.
    EXPECT_NEAR(facts.Seconds, 201326.592, 1e-6);
    EXPECT_EQ(facts.BitRate, 128);
}

// A format chunk as WAVE_FORMAT_EXTENSIBLE writes it for more than two channels: PCM in
// its sub-format.
QByteArray ExtensibleFormatChunk(int channels, int rate, int bits)
{
    // Six channels of 16 bits make 12 bytes, and at 48000 Hz 576000 bytes a second, which is the
    // 4608 kbit/s expected for that case. The 22 written further on counts the bytes behind it: 2
    // + 4 + 16.
    const int align = channels * bits / 8;
    return Chunk("fmt ", Le(0xFFFE, 2) + Le(channels, 2) + Le(rate, 4) +
                             Le(quint64(rate) * align, 4) + Le(align, 2) + Le(bits, 2) + Le(22, 2) +
                             Le(bits, 2) + Le(0x3F, 4) +
                             QByteArray::fromHex("0100000000001000800000aa00389b71"));
}

// MS ADPCM as ffmpeg writes it, with a byte rate that is no rate of its blocks.
QByteArray AdpcmFormatChunk()
{
    // The byte rate of 16000 is used for the length only when there is no sample count: 45000 /
    // 16000 = 2.8125 s at 128 kbit/s. With a count of 44100 samples the same data lasts 1 s, and
    // the rate becomes 360.
    return Chunk("fmt ", Le(2, 2) + Le(2, 2) + Le(44100, 4) + Le(16000, 4) + Le(2048, 2) +
                             Le(4, 2) + Le(32, 2) + Le(2036, 2) + Le(7, 2) + QByteArray(28, 'c'));
}

TEST_F(SongFactsTest, WaveFiles)
{
    // Exactly one second of 16-bit stereo, so a data size that is wrong by even one byte misses
    // the tolerance of 1e-9 s.
    const QByteArray second16 = QByteArray(44100 * 4, 's');
    // The 23 bytes get a pad byte from Chunk. The case without it chops that byte off again, and
    // the data chunk then starts at an odd offset, where it must still be found.
    const QByteArray oddChunk = Chunk("LIST", QByteArray(23, 'l'));
    const QByteArray adpcmData = QByteArray(45000, 'a');
    struct Case {
        const char* name;
        QByteArray bytes;
        bool wave;
        double seconds;
        qint32 bitRate;
        qint32 rate;
        int channels;
    };
    // The RF64 case has a list chunk behind the data. Taking all bytes to the end of the file
    // would add 108 of them, about 0.6 ms, so the size has to come from ds64. A plain RIFF whose
    // data size is 0 or too large is timed by the bytes that are there. At 98304 kbit/s the bit
    // rate is held at 32767.
    const Case cases[] = {
        {"16-bit stereo", Riff(FormatChunk(2, 44100, 16) + Chunk("data", second16)), true, 1, 1411,
         44100, 2},
        {"8-bit mono", Riff(FormatChunk(1, 8000, 8) + Chunk("data", QByteArray(4000, 's'))), true,
         0.5, 64, 8000, 1},
        {"a list chunk in front of the data",
         Riff(FormatChunk(2, 44100, 16) + Chunk("LIST", QByteArray(5001, 'l')) +
              Chunk("data", second16)),
         true, 1, 1411, 44100, 2},
        {"the data chunk after its format",
         Riff(Chunk("data", second16) + FormatChunk(2, 44100, 16)), true, 1, 1411, 44100, 2},
        {"a data size past the end: what is there",
         Riff(FormatChunk(2, 44100, 16) + Chunk("data", second16, 0xFFFFFFFF)), true, 1, 1411,
         44100, 2},
        {"RF64 with its sizes in ds64",
         Riff(Chunk("ds64", Le(0, 8) + Le(quint64(second16.size()), 8) + Le(44100, 8)) +
                  FormatChunk(2, 44100, 16) + Chunk("data", second16, 0xFFFFFFFF) +
                  Chunk("LIST", QByteArray(100, 'l')),
              "RF64"),
         true, 1, 1411, 44100, 2},
        {"a data size of 0: written to a pipe",
         Riff(FormatChunk(2, 44100, 16) + Chunk("data", second16, 0)), true, 1, 1411, 44100, 2},
        {"an odd chunk and its pad byte",
         Riff(FormatChunk(2, 44100, 16) + oddChunk + Chunk("data", second16)), true, 1, 1411, 44100,
         2},
        {"an odd chunk without its pad byte",
         Riff(FormatChunk(2, 44100, 16) + oddChunk.chopped(1) + Chunk("data", second16)), true, 1,
         1411, 44100, 2},
        {"ADPCM timed by its sample count",
         Riff(AdpcmFormatChunk() + Chunk("fact", Le(44100, 4)) + Chunk("data", adpcmData)), true, 1,
         360, 44100, 2},
        {"ADPCM with its count behind the data",
         Riff(AdpcmFormatChunk() + Chunk("data", adpcmData) + Chunk("fact", Le(22050, 4))), true,
         0.5, 720, 44100, 2},
        {"ADPCM without a count: its byte rate",
         Riff(AdpcmFormatChunk() + Chunk("data", adpcmData)), true, 45000 / 16000.0, 128, 44100, 2},
        {"six channels", Riff(ExtensibleFormatChunk(6, 48000, 16) + Chunk("data", second16)), true,
         second16.size() / 576000.0, 4608, 48000, 6},
        {"a rate above what a field holds",
         Riff(ExtensibleFormatChunk(8, 384000, 32) + Chunk("data", second16)), true,
         second16.size() / 12288000.0, 32767, 384000, 8},
        {"no format chunk", Riff(Chunk("data", second16)), false, 0, 0, 0, 0},
        {"not a WAVE", QByteArray("RIFF") + Le(100, 4) + "AVI " + QByteArray(100, 'a'), false, 0, 0,
         0, 0},
    };
    for (const Case& c : cases) {
        const SongFacts facts = Read(c.bytes);
        // A refused file must also leave length, rates and channels at 0, which the rows of the
        // last two cases ask for.
        EXPECT_EQ(facts.Format == SongFormat::Wave, c.wave) << c.name;
        EXPECT_NEAR(facts.Seconds, c.seconds, 1e-9) << c.name;
        EXPECT_EQ(facts.BitRate, c.bitRate) << c.name;
        EXPECT_EQ(facts.SampleRate, c.rate) << c.name;
        EXPECT_EQ(facts.Channels, c.channels) << c.name;
    }
}

TEST_F(SongFactsTest, WmaFiles)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool asf;
        double seconds;
    };
    // 371120000 units of 100 ns are 37.112 s, and the preroll of 3100 ms leaves 34.012. The flag
    // 0x01 marks a broadcast, whose play time does not count, though its format, rate and channels
    // are still read.
    const Case cases[] = {
        {"play time less preroll", Asf(371120000, 3100, 0x02), true, 34.012},
        {"a broadcast has no length", Asf(371120000, 3100, 0x01), true, 0},
        {"no file properties", Asf(371120000, 3100, 0x02, 4000, false), false, 0},
    };
    for (const Case& c : cases) {
        const SongFacts facts = Read(c.bytes);
        EXPECT_EQ(facts.Format == SongFormat::Asf, c.asf) << c.name;
        EXPECT_NEAR(facts.Seconds, c.seconds, 1e-9) << c.name;
        // The format values are looked at only for a file recognised as ASF.
        if (c.asf) {
            EXPECT_EQ(facts.SampleRate, 44100) << c.name;
            EXPECT_EQ(facts.BitRate, 128) << c.name;
            EXPECT_EQ(facts.Channels, 2) << c.name;
        }
    }
}

// Encoded songs as other programs make them, against ffprobe's length.
TEST_F(SongFactsTest, EncodedSongsMatchFfprobe)
{
    // One tone of seven seconds is the source for the rows encoded by ffmpeg, so the differences
    // between them come from the encoders alone.
    const QString wav =
        test::WriteBytes(folder.File(QStringLiteral("tone.wav")), test::ToneWav(7.0, 440.0));
    struct Case {
        const char* name;
        QStringList ffmpeg; // encodes tone.wav into the file
        qint32 rate;
    };
    // The low.mp3 row goes down to 8000 Hz, which only MPEG 2.5 has. For mp2.mp3 the container is
    // named outright, since ffmpeg would choose it by the file's ending.
    const Case cases[] = {
        {"lame.mp3", {}, 44100},
        {"vbr.mp3",
         {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-q:a"),
          QStringLiteral("2")},
         44100},
        {"low.mp3",
         {QStringLiteral("-ar"), QStringLiteral("8000"), QStringLiteral("-c:a"),
          QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("16k")},
         8000},
        {"mp2.mp3",
         {QStringLiteral("-c:a"), QStringLiteral("mp2"), QStringLiteral("-f"),
          QStringLiteral("mp2")},
         44100},
        {"song.wma", {QStringLiteral("-c:a"), QStringLiteral("wmav2")}, 44100},
        {"mono.wav",
         {QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"),
          QStringLiteral("pcm_u8")},
         44100},
    };
    for (const Case& c : cases) {
        const QString path = folder.File(QLatin1StringView(c.name));
        // An empty argument list stands for the MP3 encoder of the fixtures, at a constant 160
        // kbit/s.
        if (c.ffmpeg.isEmpty()) {
            ASSERT_TRUE(test::MakeMp3(path, 7.0, {QStringLiteral("-b"), QStringLiteral("160")}));
        } else {
            ASSERT_TRUE(test::EncodeWav(wav, path, c.ffmpeg)) << c.name;
        }
        QByteArray probed;
        ASSERT_EQ(
            test::RunProgram(QStringLiteral("ffprobe"),
                             {QStringLiteral("-v"), QStringLiteral("error"),
                              QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                              QStringLiteral("-of"), QStringLiteral("csv=p=0"), path},
                             &probed),
            0);
        MusicFile file;
        ASSERT_EQ(file.Open(path, MusicFile::Access::Read), MusicFile::OpenResult::Opened);
        SongFacts facts;
        ASSERT_TRUE(ReadSongFacts(file, facts)) << c.name;
        EXPECT_NE(facts.Format, SongFormat::Unknown) << c.name;
        // A tenth of a second leaves room for programs that treat the encoder's delay and padding
        // differently: one Layer III frame at 8000 Hz alone lasts 72 ms.
        EXPECT_NEAR(facts.Seconds, probed.trimmed().toDouble(), 0.1) << c.name;
        EXPECT_EQ(facts.SampleRate, c.rate) << c.name;
    }
}

// A blanked tag's place is written again only where it provably follows the audio.
TEST_F(SongFactsTest, BlankedTagsBehindTheAudio)
{
    // Blanking zeroes the tag but keeps its last byte, the genre, so 17 stands here as it would
    // after a tag of that genre.
    const QByteArray blank = QByteArray(127, '\0') + char(17);
    // Digital silence ends a frame with zero bytes, which a write must never take for a
    // blanked tag.
    QByteArray silent = Frames(3);
    // The last 128 bytes look exactly like a blanked tag of genre 0. The frame's own length, which
    // reaches to the end of the file, is what tells them apart.
    silent.replace(silent.size() - 200, 200, QByteArray(200, '\0'));
    const QByteArray wave = Riff(FormatChunk(2, 44100, 16) + Chunk("data", QByteArray(4000, 's')));
    struct Case {
        const char* name;
        QByteArray bytes;
        bool blanked;
    };
    // The frame cut by 50 bytes would, by its header, reach 50 bytes into the zeros, so they may
    // be audio and the answer is no. In the row with an x, 60 + 1 + 67 bytes make up the 128 of a
    // tag.
    const Case cases[] = {
        {"behind whole frames", Frames(5) + blank, true},
        {"behind a cut-off frame", Frames(5).left(5 * 417 - 50) + blank, false},
        {"silence at the end of the last frame", silent, false},
        {"a genre byte of zero", Frames(5) + QByteArray(128, '\0'), true},
        {"a byte that is not zero", Frames(5) + QByteArray(60, '\0') + 'x' + QByteArray(67, '\0'),
         false},
        {"a tag", Frames(5) + Tag({.title = "T"}), false},
        {"behind a WAV", wave + blank, true},
        {"the end of a WAV", wave, false},
        {"behind a WMA", Asf(371120000, 3100, 0x02) + blank, true},
        {"no song", QByteArray(3000, 'x') + blank, false},
        {"too short", blank.left(100), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blanked(c.bytes), c.blanked) << c.name;
}

// An ID3v2 size has seven bits in each byte: 01 7f is 1 * 128 + 127 = 255. The result adds the 10
// bytes of the header and, in version 2.4 with flag 0x10, another 10 for the footer. A header that
// breaks a rule gives 0.
TEST(Id3v2TagSizeTest, HeaderChecks)
{
    struct Case {
        const char* name;
        QByteArray header;
        qint64 size;
    };
    const Case cases[] = {
        {"2.3", QByteArray::fromHex("4944330300000000017f"), 10 + 255},
        {"2.4 with footer", QByteArray::fromHex("49443304001000000100"), 10 + 128 + 10},
        {"2.2", QByteArray::fromHex("49443302000000000010"), 10 + 16},
        {"2.3 flag 0x10 is no footer", QByteArray::fromHex("49443303001000000010"), 10 + 16},
        {"version 5", QByteArray::fromHex("49443305000000000010"), 0},
        {"revision 255", QByteArray::fromHex("49443303ff0000000010"), 0},
        {"a size byte with its top bit", QByteArray::fromHex("49443303000000008010"), 0},
        {"short", QByteArray::fromHex("494433030000"), 0},
        {"not ID3", QByteArray::fromHex("54414703000000000010"), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Id3v2TagSize(c.header.constData(), c.header.size()), c.size) << c.name;
}

} // namespace
} // namespace zel
