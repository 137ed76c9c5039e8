/*
 * Checks that writing, blanking and cutting tags changes the tag and nothing else of a song. Songs
 * are built from bytes or made by encoders, passed to WriteSongTags, BlankSongTag, CutSongTag or
 * the editor's Save, and then compared with the whole file expected. Beyond the bytes, the tests
 * look at mode, owner, attributes and stray files, and at what mutagen and TagLib read. Some run
 * the write in a child process under another user or a file size limit, since root is not held
 * back by permissions. Such a child returns text, and an empty string means that all went well.
 */
#include "metadata/tagwrite.h"

#include "base/error.h"
#include "base/pendingwrites.h"
#include "metadata/editortag.h"
#include "metadata/mp3bytes.h"
#include "metadata/mp3info.h"
#include "support/childprocess.h"
#include "support/fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <ostream>

#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zel {
namespace {

using test::Frames;
using test::Id3v2;
using test::Tag;
using test::TextFrame;

// The length of 13 is given because the literal has zero bytes in it, at which a plain conversion
// would stop. The 4000 bytes of FF look like frame syncs, so a careless search for the audio would
// land in the picture.
const QByteArray Picture =
    test::Id3v2Frame("APIC", QByteArray("\0image/png\0\3\0", 13) + QByteArray(4000, char(0xFF)));

// An APEv2 tag without a header: its one item, then its footer.
QByteArray ApeBlock()
{
    const auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char(v >> (8 * i));
        return b;
    };
    // The 19 bytes are 4 of value length, 4 of flags, the name with its zero byte and the five
    // letters of the value.
    const QByteArray item = QByteArray("\5\0\0\0\0\0\0\0Title\0Words", 19);
    // The size counts the item and the footer's 32 bytes, 51 in all; the next number is the count
    // of items.
    return item + "APETAGEX" + le32(2000) + le32(item.size() + 32) + le32(1) + le32(0) +
           QByteArray(8, '\0');
}

// The genre is 17 so that it shows in the last byte of a blanked tag, which the clearing test
// compares.
QByteArray V1(const char* title)
{
    return Tag({.title = title, .genre = 17});
}

class TagWriteTest : public ::testing::Test {
protected:
    // Replaces a file of the same name, so the cases of a table can share one.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        return test::WriteBytes(folder.File(name), bytes);
    }

    test::TempFolder folder;
};

// The audio never moves within its bytes: a tag that fits its padding is written in its
// place, a larger one into a new file with room for the next edits.
TEST_F(TagWriteTest, Id3v2InItsPlaceOrInANewFile)
{
    const QByteArray audio = Frames(6);
    const QByteArray frames = TextFrame("TIT2", "Old") + Picture + TextFrame("TPE1", "Band");
    const QByteArray newFrames =
        TextFrame("TIT2", "A new and longer title") + Picture + TextFrame("TPE1", "Band");
    const Id3v2Update retitle{.Title = QStringLiteral("A new and longer title"),
                              .Artist = QStringLiteral("Band")};
    // With 300 bytes of padding the longer title fits. The tight tag has none, so the same edit
    // forces a new file.
    const QByteArray padded = Id3v2(3, frames, 300);
    const QByteArray tight = Id3v2(3, frames);
    // The last frame runs past the end the header gives the tag.
    const QByteArray damaged = Id3v2(3, frames.left(frames.size() - 5)) + frames.right(5);
    struct Case {
        const char* name;
        QByteArray before;
        // Tells the writer where the ID3v1 tag belongs: over the one that is there, behind the
        // audio of a song that has none, or wherever it fits.
        Id3v1Place place;
        Id3v2Update update;
        QByteArray after;
        TagChange result = TagChange::Done;
    };
    // In the padding the tag keeps its full size: what the frames gain, the padding loses, and the
    // audio stays at its offset. After a rewrite there are 2048 fresh bytes. The row with fields
    // in step gives the title the tag already has, so ID3v2 stays byte for byte while ID3v1
    // changes. Zeros that may end a cut-off frame are kept, and the new tag goes behind them.
    const Case cases[] = {
        {"in the padding", padded + audio + V1("Old"), Id3v1Place::OverTag, retitle,
         Id3v2(3, newFrames, padded.size() - 10 - newFrames.size()) + audio + V1("New")},
        {"outgrowing its place", tight + audio + V1("Old"), Id3v1Place::OverTag, retitle,
         Id3v2(3, newFrames, 2048) + audio + V1("New")},
        {"a song without ID3v2 gets none", audio + V1("Old"), Id3v1Place::OverTag, retitle,
         audio + V1("New")},
        {"fields in step leave it as it is",
         padded + audio + V1("Old"),
         Id3v1Place::OverTag,
         {.Title = QStringLiteral("Old")},
         padded + audio + V1("New")},
        {"a damaged tag is left alone", damaged + audio + V1("Old"), Id3v1Place::OverTag, retitle,
         damaged + audio + V1("New"), TagChange::Id3v2Unsafe},
        {"after the audio", padded + audio, Id3v1Place::AfterAudio, retitle,
         Id3v2(3, newFrames, padded.size() - 10 - newFrames.size()) + audio + V1("New")},
        {"over a blanked tag behind the audio",
         audio + QByteArray(128, '\0'),
         Id3v1Place::AfterAudio,
         {},
         audio + V1("New")},
        {"a blanked tag's place anywhere",
         audio + QByteArray(127, '\0') + 'x',
         Id3v1Place::Anywhere,
         {},
         audio + V1("New")},
        {"over a blanked tag that hides an APEv2 block",
         audio + ApeBlock() + QByteArray(127, '\0') + char(17),
         Id3v1Place::AfterAudio,
         {},
         audio + ApeBlock() + V1("New")},
        {"after a frame the zeros may belong to",
         audio.left(audio.size() - 200) + QByteArray(200, '\0'),
         Id3v1Place::AfterAudio,
         {},
         audio.left(audio.size() - 200) + QByteArray(200, '\0') + V1("New")},
    };
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("song.mp3"), c.before);
        // A mode unlike the usual default, so that a rewrite which forgot to carry it over to the
        // new file would show.
        test::SetMode(path, 0640);
        EXPECT_EQ(WriteSongTags(path, c.place, V1("New"), c.update), c.result) << c.name;
        EXPECT_EQ(test::ReadBytes(path), c.after) << c.name;
        // Qt's flags keep one hex digit each for owner, current user, group and others, so the
        // mask is 0x7777 and not an octal one. The user's digit repeats the owner's because the
        // test owns the file.
        EXPECT_EQ(QFileInfo(path).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                              QFile::ReadUser | QFile::WriteUser |
                                                              QFile::ReadGroup)
            << c.name;
        // Hidden files are listed too, as a temporary file left behind might well have a name with
        // a leading dot.
        EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("song.mp3")})
            << c.name;
    }
}

TEST_F(TagWriteTest, AFileThatChangedIsNotWritten)
{
    const QByteArray tagged = Frames(3) + V1("Old");
    const QByteArray untagged = Frames(3);
    struct Case {
        const char* name;
        QByteArray bytes;
        Id3v1Place place;
    };
    // The caller decided on the place when it last read the song. If the file no longer agrees,
    // overwriting would destroy audio and appending would leave two tags, so the write has to be
    // refused.
    const Case cases[] = {
        {"over a tag that has gone", untagged, Id3v1Place::OverTag},
        {"after the audio of a song that has a tag now", tagged, Id3v1Place::AfterAudio},
    };
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("changed.mp3"), c.bytes);
        EXPECT_EQ(WriteSongTags(path, c.place, V1("New"), {.Title = QStringLiteral("New")}),
                  TagChange::FileChanged)
            << c.name;
        // The refusal must come before the ID3v2 step as well: no byte may differ.
        EXPECT_EQ(test::ReadBytes(path), c.bytes) << c.name;
    }
    EXPECT_EQ(CutSongTag(Write(QStringLiteral("cut.mp3"), untagged)), TagChange::FileChanged);
}

// Whatever stops a write, the song is as it was and no stray file is left.
TEST_F(TagWriteTest, AFailedWriteLeavesEveryByte)
{
    test::OpenToEverybody(folder.Path());
    const QString songs = folder.File(QStringLiteral("songs"));
    const QString locked = folder.File(QStringLiteral("locked"));
    QDir().mkpath(songs);
    QDir().mkpath(locked);
    // A new file beside the song needs a folder the user may write in.
    test::SetMode(songs, 0777);
    const QByteArray audio = Frames(6);
    // Without padding the longer title needs a new file, while the padded song below takes it in
    // place and has trouble only with the ID3v1 tag that follows.
    const QByteArray tight = Id3v2(3, TextFrame("TIT2", "Old") + Picture) + audio + V1("Old");
    const QByteArray padded = Id3v2(3, TextFrame("TIT2", "Old") + Picture, 400) + audio;
    const Id3v2Update retitle{.Title = QStringLiteral("A title that needs more room")};
    struct Case {
        const char* name;
        QString folder;
        QByteArray bytes;
        Id3v1Place place;
        // A limit on the file size stands in for a full disk. It is counted from the size of the
        // song, so it allows a little growth but not the whole write.
        rlim_t limit; // 0: none
        mode_t mode;
        int error;
    };
    // The new file of the first row would be larger by about 2048 bytes, and 100 are allowed. In
    // the second row the ID3v2 tag is written within its padding, then the 128 bytes of ID3v1 pass
    // the limit of 50, so the finished first step has to be taken back.
    const Case cases[] = {
        {"a grown tag on a full disk", songs, tight, Id3v1Place::OverTag,
         rlim_t(tight.size() + 100), 0666, ErrorNumber::DiskFull},
        {"a tag in its padding, then no room for ID3v1", songs, padded, Id3v1Place::AfterAudio,
         rlim_t(padded.size() + 50), 0666, ErrorNumber::DiskFull},
        {"a read-only song", songs, tight, Id3v1Place::OverTag, 0, 0444,
         ErrorNumber::PermissionDenied},
    };
    for (const Case& c : cases) {
        const QString path = test::WriteBytes(c.folder + QStringLiteral("/song.mp3"), c.bytes);
        test::SetMode(path, c.mode);
        test::SetMode(locked, 0555);
        // Runs as an unprivileged user because root would write the 0444 song without an error.
        // The result is a text, as a failed expectation inside the child might not reach this
        // process.
        const QString report = test::RunAsNobody([&] {
            if (c.limit != 0) {
                if (const QString why = test::LimitFileSize(c.limit); !why.isEmpty())
                    return why;
            }
            try {
                WriteSongTags(path, c.place, V1("New"), retitle);
                // A write that succeeds is a failure here, so it must not come back as an empty
                // report.
                return QStringLiteral("no error");
            } catch (const Error& error) {
                // Another error than the expected one is reported by its description, which then
                // shows in the comparison below.
                return error.Number() == c.error ? QString() : error.Description();
            }
        });
        test::SetMode(locked, 0777);
        EXPECT_EQ(report, QString()) << c.name;
        EXPECT_EQ(test::ReadBytes(path), c.bytes) << c.name;
        EXPECT_EQ(QDir(c.folder).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("song.mp3")})
            << c.name;
        QFile::remove(path);
    }
}

// Frames whose names the program does not know, spelt as other taggers spell them, stay
// byte for byte in their order, in the padding and when the tag outgrows it.
TEST_F(TagWriteTest, EveryFrameIsKeptWhateverItsName)
{
    const QByteArray audio = Frames(6);
    // The name has a zero byte, so its length of 4 is given. The body is written as two literals
    // because "\01" in one would be read as a single octal escape, not as a zero byte and the
    // digit 1.
    const QByteArray odd = test::Id3v2Frame(QByteArray("TCP\0", 4), QByteArray("\0"
                                                                               "1",
                                                                               2)) +
                           test::TextFrame("tit1", "lower") + test::TextFrame("XSOP", "Sort") +
                           test::Id3v2Frame("ZZZZ", QByteArray(40, '\x7f'));
    const QByteArray rest = TextFrame("TALB", "Album") + TextFrame("TRCK", "3/9") + Picture;
    const QByteArray frames = TextFrame("TIT2", "Old") + odd + rest;
    const QByteArray newFrames = TextFrame("TIT2", "A new and longer title") + odd + rest;
    // The first round keeps the tag in its place, the second makes it outgrow it. The frames must
    // come out in the same order both times.
    for (const qsizetype padding : {qsizetype(400), qsizetype(0)}) {
        const QString path =
            Write(QStringLiteral("odd.mp3"), Id3v2(3, frames, padding) + audio + V1("Old"));
        EXPECT_EQ(WriteSongTags(path, Id3v1Place::OverTag, V1("New"),
                                {.Title = QStringLiteral("A new and longer title")}),
                  TagChange::Done);
        // With padding the tag's total size is unchanged, so the room left is the old 400 bytes
        // less what the title gained. Without it the new file's 2048 bytes apply.
        const qsizetype room =
            padding > 0 ? 10 + frames.size() + padding - 10 - newFrames.size() : 2048;
        EXPECT_EQ(test::ReadBytes(path), Id3v2(3, newFrames, room) + audio + V1("New")) << padding;
    }
}

// A tag the writer cannot read with certainty stays byte for byte; the ID3v1 tag is
// written and the answer says that ID3v2 was not. The audio is never touched.
TEST_F(TagWriteTest, UncertainTagsAreLeftAsTheyAre)
{
    const QByteArray audio = Frames(6);
    const QByteArray frames = TextFrame("TIT2", "Old") + TextFrame("TALB", "Album");
    // The header says 500 bytes more than the frames: the audio starts inside the tag.
    QByteArray tooLong = Id3v2(3, frames, 500);
    // Cuts off the 500 bytes of padding but leaves the header as it is, so the audio begins where
    // the tag claims to have padding.
    tooLong = tooLong.left(10 + frames.size());
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // In each row the tag's end or its frames cannot be trusted: a frame crosses the end, junk
    // follows the last frame, an x stands among the zeros, or the size of over 100000 passes the
    // end of a file of a few thousand bytes. Rewriting on such a guess could lose frames or cut
    // into the audio.
    const Case cases[] = {
        {"a damaged last frame",
         Id3v2(3, frames.left(frames.size() - 4)) + frames.right(4) + audio},
        {"a size larger than the tag", tooLong + audio},
        {"bytes that are no frame",
         Id3v2(3, frames + "\x01\x02junk" + QByteArray(20, '\0')) + audio},
        {"padding that is not zero",
         Id3v2(3, frames + QByteArray(10, '\0') + "x" + QByteArray(10, '\0')) + audio},
        {"a size past the end of the file", Id3v2(3, frames, 100000).left(200) + audio},
    };
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("uncertain.mp3"), c.bytes + V1("Old"));
        EXPECT_EQ(
            WriteSongTags(path, Id3v1Place::OverTag, V1("New"), {.Title = QStringLiteral("New")}),
            TagChange::Id3v2Unsafe)
            << c.name;
        // The tag's bytes and the audio are compared as one, so a partly changed ID3v2 tag would
        // show as well.
        EXPECT_EQ(test::ReadBytes(path), c.bytes + V1("New")) << c.name;
    }
}

// A 2.4 tag unsynchronised as a whole is read frame by frame and takes a new frame
// unsynchronised too: mutagen reads the new title and the other frames as before.
TEST_F(TagWriteTest, A24TagUnsynchronisedAsAWholeIsWritten)
{
    // The bytes behind the picture's start are chosen for the rule below: ff e0 and ff 00 need a
    // zero byte put in, ff d8 does not.
    const QByteArray picture = test::Id3v2Frame(
        "APIC", QByteArray("\0image/png\0\3\0", 13) + QByteArray::fromHex("ffe0ff00ffd8"), 4);
    // Puts a zero behind each FF that ends the data or is followed by 00 or by a byte with its top
    // three bits set. So ff e0 ff 00 ff d8 becomes ff 00 e0 ff 00 00 ff d8, two bytes more.
    const auto unsync = [](const QByteArray& frame) {
        QByteArray body;
        const QByteArray data = frame.mid(10);
        for (qsizetype i = 0; i < data.size(); ++i) {
            body += data[i];
            if (quint8(data[i]) == 0xFF &&
                (i + 1 == data.size() || data[i + 1] == 0 || (quint8(data[i + 1]) & 0xE0) == 0xE0))
                body += '\0';
        }
        QByteArray header = frame.left(10);
        // The size has to count the inserted zeros. Version 2.4 stores it with seven bits in each
        // byte, so 200 would be written as 00 00 01 48.
        for (int i = 0; i < 4; ++i)
            header[4 + i] = char((body.size() >> (7 * (3 - i))) & 0x7F);
        // Bit 0x02 of the second flag byte marks this frame as unsynchronised; the 0x80 given to
        // Id3v2 below says it for the tag as a whole.
        header[9] = char(header[9] | 0x02);
        return header + body;
    };
    const QString path = folder.File(QStringLiteral("unsync.mp3"));
    ASSERT_TRUE(test::MakeMp3(path, 1.0));
    const QByteArray song = test::ReadBytes(path);
    test::WriteBytes(
        path, Id3v2(4, TextFrame("TIT2", "Old", 4) + unsync(picture) + TextFrame("TPE1", "Band", 4),
                    200, 0x80) +
                  song + V1("Old"));
    // The reading before the write is the reference. The check that follows makes sure the title
    // was found, as the index looked up later would otherwise be -1.
    const QStringList before = test::ReadWithMutagen(path);
    ASSERT_TRUE(before.contains(QStringLiteral("TIT2=Old")))
        << before.join(QLatin1Char('\n')).toStdString();
    // A title with a letter that is 0xFF in Latin-1.
    const QString title = QString::fromUtf8("Ma\u00ffa");
    EXPECT_EQ(WriteSongTags(path, Id3v1Place::OverTag, V1("New"), {.Title = title}),
              TagChange::Done);
    // Only the title's line is replaced, so a frame that is lost, altered or moved makes the lists
    // differ.
    QStringList expected = before;
    expected.replace(expected.indexOf(QStringLiteral("TIT2=Old")), QStringLiteral("TIT2=") + title);
    EXPECT_EQ(test::ReadWithMutagen(path), expected);
    EXPECT_EQ(ReadId3v2Fields(path)->Title, title);
}

// ID3v1.1 keeps the track in the comment's last two bytes: a write keeps it unless the
// new comment needs them.
TEST_F(TagWriteTest, TheId3v1TrackStays)
{
    const QByteArray audio = Frames(4);
    // The comment covers bytes 97 to 126 of the tag. A zero at 125 says that byte 126 is a track
    // number and no text.
    const auto withTrack = [](QByteArray tag, char track) {
        tag[125] = '\0';
        tag[126] = track;
        return tag;
    };
    const QByteArray old = withTrack(Tag({.title = "Old", .comment = "Short"}), 7);
    struct Case {
        const char* name;
        QByteArray written;
        QByteArray expected;
    };
    // 29 characters reach from byte 97 to byte 125 and would overwrite the zero that marks the
    // track, so the track has to give way.
    const QByteArray longComment =
        Tag({.title = "New", .comment = "A comment of 29 characters!!!"});
    const Case cases[] = {
        {"a short comment", Tag({.title = "New", .comment = "Other"}),
         withTrack(Tag({.title = "New", .comment = "Other"}), 7)},
        {"a comment of 28 characters",
         Tag({.title = "New", .comment = "A comment of 28 characters!"}),
         withTrack(Tag({.title = "New", .comment = "A comment of 28 characters!"}), 7)},
        {"a comment that needs the bytes", longComment, longComment},
    };
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("track.mp3"), audio + old);
        // The tag handed over has no track of its own where one is expected in the file; the
        // writer has to take it from the tag it replaces.
        EXPECT_EQ(WriteSongTags(path, Id3v1Place::OverTag, c.written), TagChange::Done) << c.name;
        EXPECT_EQ(test::ReadBytes(path), audio + c.expected) << c.name;
    }
    // The editor's Save of the title alone.
    const QString path = Write(QStringLiteral("edited.mp3"), audio + old);
    // The edits first take in the tag as it was read, then Save compares against a copy with one
    // field changed. The track is not set here, so it has to survive without the editor's help.
    EditorTagEdits edits;
    edits.Shown(*ReadEditorTag(path));
    EditorTag edited = edits.Shown();
    edited.Title = QStringLiteral("New");
    ASSERT_EQ(edits.Save(path, edited), TagChange::Done);
    // Bytes 125 and 126 of the tag: the zero and the track 7, without the genre behind them.
    EXPECT_EQ(test::ReadBytes(path).right(3).left(2), QByteArray("\0\7", 2));
}

// Other tags and containers whose end the writer cannot take for the audio's: rounds of
// blanking and writing never grow the song, and an APEv2 or Lyrics3 block before the
// ID3v1 tag stays where readers look for it.
TEST_F(TagWriteTest, RoundsOfClearAndTagDoNotGrowTheSong)
{
    const auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char(v >> (8 * i));
        return b;
    };
    const QByteArray ape = ApeBlock();
    // The six digits before the end mark count the 24 characters in front of them, by which a
    // reader finds the block's start from its end.
    const QByteArray lyrics = "LYRICSBEGININD0000210000" + QByteArray("000024LYRICS200");
    const QByteArray pcm(4000, '\x11');
    // The 36 bytes are "WAVE", the format chunk with its 16 bytes and the header of the data
    // chunk.
    const QByteArray wave = "RIFF" + le32(36 + pcm.size()) + "WAVEfmt " + le32(16) +
                            QByteArray::fromHex("0100020044ac000010b1020004001000") + "data" +
                            le32(pcm.size()) + pcm;
    // The 32-bit size is only a mark here; the true sizes are in ds64, whose 28 bytes are three
    // 64-bit numbers and an empty table's count.
    QByteArray rf64 = "RF64" + le32(0xFFFFFFFF) + "WAVEds64" + le32(28);
    // The RIFF size, the data size and a sample count of 0. The 72 is made of 4 for "WAVE", 36 for
    // ds64, 24 for the format chunk and 8 for the data chunk's header.
    for (const quint64 value : {quint64(72 + pcm.size()), quint64(pcm.size()), quint64(0)}) {
        for (int i = 0; i < 8; ++i)
            rf64 += char(value >> (8 * i));
    }
    rf64 += le32(0) + "fmt " + le32(16) + QByteArray::fromHex("0100020044ac000010b1020004001000") +
            "data" + le32(0xFFFFFFFF) + pcm;
    const QByteArray streamed =
        "RIFF" + le32(0xFFFFFFFF) + wave.mid(8, 36) + le32(0xFFFFFFFF) + pcm;
    // Free format: a bit rate index of 0, whose frames no header tells the length of.
    const QByteArray freeFormat = Frames(8, QByteArray::fromHex("fffb0044"), 600);
    struct Case {
        const char* name;
        QByteArray bytes;
        // APEv2 and Lyrics3 are looked up from the end of the file or from just before the ID3v1
        // tag. Zero bytes left behind the block would hide it, so clearing has to cut the tag
        // here.
        QByteArray block; // stays in front of the ID3v1 tag, or at the end without one
    };
    const Case cases[] = {
        {"APEv2", Frames(6) + ape, ape.right(32)},
        {"Lyrics3v2", Frames(6) + lyrics, lyrics.right(9)},
        {"RF64", rf64, {}},
        {"a streamed WAV", streamed, {}},
        {"free format", freeFormat, {}},
        {"junk after the audio", Frames(6) + QByteArray(300, '\x55'), {}},
    };
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("rounds.mp3"), c.bytes + V1("Old"));
        qint64 grown = 0;
        // A single round could hide growth that starts only when a cleared song is tagged again.
        // Twenty rounds with a lost 128 bytes in each would add up to 2560.
        for (int round = 0; round < 20; ++round) {
            Mp3Info info;
            info.SetFileName(path);
            ASSERT_TRUE(info.ClearTag()) << c.name;
            const QByteArray cleared = test::ReadBytes(path);
            if (!c.block.isEmpty()) {
                EXPECT_EQ(cleared.right(c.block.size()), c.block) << c.name << " round " << round;
            }
            // Naming the file again comes before the title is set, so the tag written now starts
            // from the cleared song.
            info.SetFileName(path);
            info.SetTitle(QStringLiteral("Round"));
            ASSERT_TRUE(info.WriteTag()) << c.name;
            const QByteArray tagged = test::ReadBytes(path);
            EXPECT_EQ(tagged.right(128).left(3), "TAG") << c.name;
            if (!c.block.isEmpty()) {
                EXPECT_EQ(tagged.right(128 + c.block.size()).left(c.block.size()), c.block)
                    << c.name;
            }
            // The allowed size is the song with one ID3v1 tag of 128 bytes. The largest excess of
            // all rounds is kept, so growth that a later round undoes still counts.
            grown = qMax(grown, qint64(tagged.size()) - qint64(c.bytes.size() + 128));
        }
        EXPECT_EQ(grown, 0) << c.name;
        EXPECT_EQ(test::ReadBytes(path).left(c.bytes.size()), c.bytes) << c.name;
    }
}

// The ids of other users the song belongs to: none of them needs to exist.
constexpr uid_t OwnerId = 4301;
constexpr uid_t MemberId = 4302;
constexpr gid_t SharedGroup = 4303;

// What a rewrite into a new file could lose of a song, gathered in one value so that before and
// after compare in one step.
struct Ownership {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    QByteArray attribute;
    QByteArray acl;

    // Compares the members one by one, so a member added later is checked without further work.
    bool operator==(const Ownership&) const = default;
};

// gtest calls this to show a mismatch. The mode is printed in octal and the ACL in hex, as it is
// binary; the stream is set back to decimal for what follows.
void PrintTo(const Ownership& o, std::ostream* out)
{
    *out << o.uid << ':' << o.gid << ' ' << std::oct << o.mode << std::dec << " links " << o.links
         << " attribute " << o.attribute.toStdString() << " acl " << o.acl.toHex().toStdString();
}

// A missing attribute and one longer than the 256 bytes both come back empty, as getxattr returns
// a negative length for either.
QByteArray Attribute(const QString& path, const char* name)
{
    char value[256];
    const ssize_t length =
        ::getxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    return length < 0 ? QByteArray() : QByteArray(value, length);
}

Ownership OwnershipOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type from st_mode and keeps the permission bits with setuid, setgid
    // and sticky. The link count shows whether a second name still belongs to the same file.
    return {st.st_uid,
            st.st_gid,
            st.st_mode & 07777,
            st.st_nlink,
            Attribute(path, "user.origin"),
            Attribute(path, "system.posix_acl_access")};
}

// In a child: becomes MemberId, a member of SharedGroup only, with a data folder of its own.
QString BecomeGroupMember(const QString& home)
{
    QDir().mkpath(home);
    const QByteArray native = QFile::encodeName(home);
    // The order matters: the folder is given away and the groups are set while the process is
    // still root, and the user id changes last, because after it none of the other steps would be
    // allowed. Setting the real, effective and saved ids together leaves no way back.
    const gid_t groups[] = {SharedGroup};
    if (::chown(native.constData(), MemberId, MemberId) != 0 || ::setgroups(1, groups) != 0 ||
        ::setresgid(MemberId, MemberId, MemberId) != 0 ||
        ::setresuid(MemberId, MemberId, MemberId) != 0)
        return QStringLiteral("cannot become the group member: ") +
               QString::fromLocal8Bit(std::strerror(errno));
    qputenv("ZELMP3_HOME", native);
    return QString();
}

// A tag that outgrows its padding is written with the rest of the song anew; the song
// stays its owner's, with its group, mode, ACL, extended attributes and every one of its
// names, whoever writes it: root, a member of its group in a shared folder, or its owner
// through one of two hard links.
TEST_F(TagWriteTest, TheSongStaysTheUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving songs to other users needs root";
    test::OpenToEverybody(folder.Path());
    const QString shared = folder.File(QStringLiteral("shared"));
    QDir().mkpath(shared);
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 0, SharedGroup), 0);
    // The setgid bit makes new files in the folder take the shared group, as is usual for a folder
    // several users write to.
    test::SetMode(shared, 02775);
    const QByteArray audio = Frames(8);
    const QByteArray tight = Id3v2(3, TextFrame("TIT2", "Old") + Picture) + audio + V1("Old");
    const Id3v2Update retitle{.Title = QStringLiteral("A title that needs more room")};
    struct Case {
        const char* name;
        bool member; // written by the group member, else by root
        bool linked; // the song has a second name
    };
    // The member may write the song but is not its owner, and an ordinary user cannot give a file
    // to somebody else. If a new file simply took the song's name, it would belong to 4302 rather
    // than 4301. With two names it would also leave the other one pointing to the old song.
    const Case cases[] = {
        {"root's write", false, false},
        {"a group member's write", true, false},
        {"a song with two names", false, true},
    };
    for (const Case& c : cases) {
        const QString path = test::WriteBytes(shared + QStringLiteral("/song.mp3"), tight);
        const QByteArray native = QFile::encodeName(path);
        ASSERT_EQ(::chown(native.constData(), OwnerId, SharedGroup), 0);
        test::SetMode(path, 0664);
        ASSERT_EQ(::setxattr(native.constData(), "user.origin", "ripped", 6, 0), 0)
            << std::strerror(errno);
        // Gives one more user read access, so the file has an ACL that its mode alone cannot
        // express.
        ASSERT_EQ(test::RunProgram(QStringLiteral("setfacl"),
                                   {QStringLiteral("-m"), QStringLiteral("u:4399:r"), path}),
                  0);
        const QString other = shared + QStringLiteral("/other name.mp3");
        if (c.linked) {
            ASSERT_EQ(::link(native.constData(), QFile::encodeName(other).constData()), 0);
        }
        // Taken after all of the setup, the link included, so that it describes the song just as
        // the writer finds it.
        const Ownership before = OwnershipOf(path);
        // Without this an ACL that could not be read would be empty both before and after, and the
        // comparison would prove nothing.
        ASSERT_FALSE(before.acl.isEmpty());

        // Turns each outcome into a text, empty for success. The exception is caught in here
        // because the same function also runs in the child, from which only a report comes back.
        const auto write = [&] {
            try {
                return WriteSongTags(path, Id3v1Place::OverTag, V1("New"), retitle) ==
                               TagChange::Done
                           ? QString()
                           : QStringLiteral("not done");
            } catch (const Error& error) {
                return error.Description();
            }
        };
        if (c.member) {
            const QString home = folder.File(QStringLiteral("member home"));
            // The first function changes the user and the second writes, so the write has no root
            // rights at all. The parent stays root for the checks and the next case.
            const test::ChildReport report =
                test::RunInLimitedChild([&] { return BecomeGroupMember(home); },
                                        [&] {
                                            test::ChildReport out;
                                            out.Add(QStringLiteral("problem"), write());
                                            return out;
                                        });
            EXPECT_EQ(report.Value(QStringLiteral("problem")), QString()) << c.name;
        } else {
            EXPECT_EQ(write(), QString()) << c.name;
        }
        EXPECT_EQ(OwnershipOf(path), before) << c.name;
        EXPECT_EQ(ReadId3v2Fields(path)->Title, *retitle.Title) << c.name;
        const QByteArray after = test::ReadBytes(path);
        // The tag in front has grown, so the audio is located from the end: behind it are just the
        // 128 bytes of ID3v1.
        EXPECT_EQ(after.mid(after.size() - 128 - audio.size(), audio.size()), audio) << c.name;
        if (c.linked) {
            EXPECT_EQ(test::ReadBytes(other), after) << c.name;
            // The second name must go before the folder is listed below, where the song alone is
            // expected.
            QFile::remove(other);
        }
        EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("song.mp3")})
            << c.name;
        // No record of a write in progress may remain once the write has ended.
        EXPECT_EQ(UnfinishedWrites(), 0) << c.name;
    }
}

// Another user of a shared music folder swaps the song for a link to a private file of
// the writer's, again and again, while the writer tags it: no write ever reaches the
// private file, and each write either is done on the song or is refused.
TEST_F(TagWriteTest, ASwappedSongIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another local user needs root to be made";
    test::OpenToEverybody(folder.Path());
    const QString shared = folder.File(QStringLiteral("shared"));
    const QString mine = folder.File(QStringLiteral("mine"));
    QDir().mkpath(shared);
    QDir().mkpath(mine);
    test::SetMode(shared, 0777);
    test::SetMode(mine, 0711);
    const QByteArray secret = Frames(3) + V1("Private");
    // The file ends with an ID3v1 tag of its own, so a write that followed the link would find a
    // song it could tag and the comparison at the end would catch it.
    const QString victim = test::WriteBytes(mine + QStringLiteral("/secret.mp3"), secret);
    test::SetMode(victim, 0644);
    const QString song =
        Write(QStringLiteral("shared/song.mp3"),
              Id3v2(3, TextFrame("TIT2", "Old") + Picture) + Frames(6) + V1("Old"));
    test::SetMode(song, 0666);

    const QByteArray link = QFile::encodeName(song);
    const QByteArray held = QFile::encodeName(shared + QStringLiteral("/.held"));
    const QByteArray target = QFile::encodeName(victim);
    // The child drops to the unprivileged user first and leaves at once if it cannot. Its loop has
    // no end; the parent stops it.
    const pid_t swapper = test::StartChild([&] {
        if (!test::DropToNobody().isEmpty())
            ::_exit(1);
        for (;;) {
            // The link is made only after the song has been moved aside. The song goes back under
            // its name even when the link could not be made, or it would stay hidden for good.
            if (::rename(link.constData(), held.constData()) == 0) {
                if (::symlink(target.constData(), link.constData()) == 0) {
                    ::usleep(50);
                    ::unlink(link.constData());
                }
                ::rename(held.constData(), link.constData());
            }
            ::usleep(300);
        }
    });
    ASSERT_GT(swapper, 0);
    int done = 0;
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        // Every fourth title outgrows the padding, so that rewrites race the swaps too.
        const QString title = round % 4 == 0 ? QString(40 + round, QLatin1Char('t'))
                                             : QStringLiteral("Round %1").arg(round);
        try {
            WriteSongTags(song, Id3v1Place::Anywhere, V1("New"), {.Title = title});
            ++done;
        } catch (const Error&) {
            // A refusal is an accepted outcome here, so every Error counts the same. The short
            // pause lets the swapper bring the song back before the next try.
            ++refused;
            ::usleep(200);
        }
    }
    ::kill(swapper, SIGKILL);
    // Only when the child is gone is the name steady. If it was stopped in the middle of a swap,
    // the rename that follows brings the song back over the link; otherwise there is nothing to
    // move and it fails without harm.
    test::WaitForChild(swapper);
    ::rename(held.constData(), link.constData());
    EXPECT_EQ(test::ReadBytes(victim), secret);
    // A writer that refused every time would also keep the private file whole, so at least one
    // write has to get through.
    EXPECT_GT(done, 0);
    std::cout << done << " writes done, " << refused << " refused while the song was swapped"
              << std::endl;
    EXPECT_EQ(test::ReadBytes(song).right(128), V1("New"));
}

// Where blanking cannot be found again it cuts the tag off, but never so that an older
// tag beneath it comes to the end: a song tagged twice over is blanked as before.
TEST_F(TagWriteTest, ClearingBlanksOrCutsTheTag)
{
    // Bytes of 0x55 hold no frame sync, so nothing proves that the audio ends here and a blanked
    // tag could not be recognised later.
    const QByteArray junk(900, '\x55');
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after;
    };
    // The blanked tag keeps its genre of 17. With junk alone the 128 bytes are cut off. With two
    // tags a cut would bring the title Older back as the song's tag, so the last one is blanked
    // although it cannot be found again.
    const Case cases[] = {
        {"behind whole frames", Frames(5) + V1("Old"),
         Frames(5) + QByteArray(127, '\0') + char(17)},
        {"behind bytes that are no audio", junk + V1("Old"), junk},
        {"over an older tag", junk + V1("Older") + V1("Old"),
         junk + V1("Older") + QByteArray(127, '\0') + char(17)},
    };
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("clear.mp3"), c.before);
        EXPECT_EQ(BlankSongTag(path), TagChange::Done) << c.name;
        EXPECT_EQ(test::ReadBytes(path), c.after) << c.name;
    }
    // Without a tag there is nothing to blank, and the answer is the one for a file that is not as
    // the caller saw it.
    EXPECT_EQ(BlankSongTag(Write(QStringLiteral("bare.mp3"), junk)), TagChange::FileChanged);
}

// The reader's lines for pictures end in this hex form, so a picture can be compared as text
// without printing its bytes.
QString Sha1(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

// Songs tagged by lame (2.3, with ID3v1) and ffmpeg (2.4, without), saved through the tag
// editor's write: mutagen reads the new fields and every other frame as before, the
// pictures byte for byte, and TagLib agrees.
TEST_F(TagWriteTest, OtherReadersSeeTheEditAndThePicturesUnchanged)
{
    const QString picture = folder.File(QStringLiteral("cover.png"));
    ASSERT_TRUE(test::MakePicture(picture));
    const QString pictureSha = Sha1(test::ReadBytes(picture));
    const QString lame = folder.File(QStringLiteral("lame.mp3"));
    ASSERT_TRUE(
        test::MakeMp3(lame, 2.0,
                      {QStringLiteral("-b"), QStringLiteral("192"), QStringLiteral("--tt"),
                       QStringLiteral("Old Title"), QStringLiteral("--ta"), QStringLiteral("Band"),
                       QStringLiteral("--ty"), QStringLiteral("1999"), QStringLiteral("--tg"),
                       QStringLiteral("Rock"), QStringLiteral("--ti"), picture}));
    const QString plain = folder.File(QStringLiteral("plain.mp3"));
    const QString ffmpeg = folder.File(QStringLiteral("ffmpeg.mp3"));
    ASSERT_TRUE(test::MakeMp3(plain, 2.0, {QStringLiteral("-V"), QStringLiteral("2")}));
    ASSERT_TRUE(
        test::AddCoverPicture(plain, picture, ffmpeg, 4,
                              {QStringLiteral("title=Old Title"), QStringLiteral("artist=Band")}));

    // The title has a letter outside ASCII, the artist stays the same and the album is left empty.
    // Genre 8 is the Jazz expected below.
    EditorTag edited;
    edited.Title = QString::fromUtf8("Neue \u00dcberschrift");
    edited.Artist = QStringLiteral("Band");
    edited.Year = QStringLiteral("2002");
    edited.Comment = QStringLiteral("Edited");
    edited.Genre = 8;
    for (const QString& path : {lame, ffmpeg}) {
        const QStringList before = test::ReadWithMutagen(path);
        // The picture type may be 3 or 0 depending on the program that embedded it; the hash must
        // be that of the source file either way.
        ASSERT_TRUE(before.contains(QStringLiteral("APIC:3:image/png=") + pictureSha) ||
                    before.contains(QStringLiteral("APIC:0:image/png=") + pictureSha))
            << before.join(QLatin1Char('\n')).toStdString();
        // The ffmpeg song has no ID3v1 tag to show, so an empty one is added first, as the editor
        // would do. The line after this block relies on a tag being there.
        if (!ReadEditorTag(path)) {
            ASSERT_EQ(AppendTag(path, EmptyTagBytes()), TagChange::Done); // "Add ID3"
        }
        EditorTagEdits edits;
        edits.Shown(*ReadEditorTag(path));
        ASSERT_EQ(edits.Save(path, edited), TagChange::Done);

        const QStringList after = test::ReadWithMutagen(path);
        // Decides which year frame to expect, TYER in version 2.3 and TDRC in 2.4. The edit must
        // not convert the tag from one to the other.
        const bool v23 = before.value(0) == QStringLiteral("version=2.3");
        QStringList expected;
        // Builds the expected reading from the one before: edited fields get their new values, the
        // album goes because it was left empty, and comments are set aside for a check of their
        // own. Every other line, the picture's included, is taken over as it is.
        for (const QString& line : before) {
            if (line.startsWith(QStringLiteral("TIT2=")))
                expected << QString::fromUtf8("TIT2=Neue \u00dcberschrift");
            else if (line.startsWith(QStringLiteral("TYER=")) ||
                     line.startsWith(QStringLiteral("TDRC=")))
                expected << line.left(5) + QStringLiteral("2002");
            else if (line.startsWith(QStringLiteral("TCON=")))
                expected << QStringLiteral("TCON=Jazz");
            else if (!line.startsWith(QStringLiteral("TALB=")) &&
                     !line.startsWith(QStringLiteral("COMM::")))
                expected << line;
        }
        // A song without a year or genre frame gets a new one, which the replacement above could
        // not produce. A line already there is not added twice.
        for (const QString& added : {QStringLiteral("TDRC=2002"), QStringLiteral("TCON=Jazz")}) {
            const QString name = v23 && added.startsWith(QStringLiteral("TDRC"))
                                     ? QStringLiteral("TYER=2002")
                                     : added;
            if (!expected.contains(name))
                expected << name;
        }
        // Exactly one comment may remain, with the language eng. An old comment kept beside the
        // new one would make two lines here.
        QStringList comments = after.filter(QStringLiteral("COMM::"));
        EXPECT_EQ(comments, QStringList{QStringLiteral("COMM::eng=Edited")})
            << after.join(QLatin1Char('\n')).toStdString();
        QStringList rest = after;
        for (const QString& comment : comments)
            rest.removeAll(comment);
        // Sorted because new frames may stand anywhere in the tag; this comparison is about their
        // content and not their order.
        expected.sort();
        rest.sort();
        EXPECT_EQ(rest, expected) << path.toStdString() << "\n"
                                  << after.join(QLatin1Char('\n')).toStdString();

        // The false leaves out the audio properties, as only the tags are looked at here.
        TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
        ASSERT_NE(file.ID3v2Tag(), nullptr);
        EXPECT_EQ(QString::fromStdString(file.ID3v2Tag()->title().to8Bit(true)), edited.Title);
        EXPECT_EQ(file.ID3v2Tag()->header()->majorVersion(), v23 ? 3u : 4u);
        // Both songs must have an ID3v1 tag by now: one came with it, the other got it from the
        // step that added an empty one.
        ASSERT_NE(file.ID3v1Tag(), nullptr);
        EXPECT_EQ(QString::fromStdString(file.ID3v1Tag()->title().to8Bit(true)), edited.Title);
    }
}

} // namespace
} // namespace zel
