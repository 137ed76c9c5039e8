#include "metadata/tagwrite.h"

#include "base/error.h"
#include "metadata/editortag.h"
#include "metadata/mp3bytes.h"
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

#include <sys/stat.h>

namespace zel {
namespace {

using test::Frames;
using test::Id3v2;
using test::Tag;
using test::TextFrame;

const QByteArray Picture =
    test::Id3v2Frame("APIC", QByteArray("\0image/png\0\3\0", 13) + QByteArray(4000, char(0xFF)));

QByteArray V1(const char* title)
{
    return Tag({.title = title, .genre = 17});
}

class TagWriteTest : public ::testing::Test {
protected:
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
    const QByteArray padded = Id3v2(3, frames, 300);
    const QByteArray tight = Id3v2(3, frames);
    // The last frame runs past the end the header gives the tag.
    const QByteArray damaged = Id3v2(3, frames.left(frames.size() - 5)) + frames.right(5);
    struct Case {
        const char* name;
        QByteArray before;
        Id3v1Place place;
        Id3v2Update update;
        QByteArray after;
    };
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
         damaged + audio + V1("New")},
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
        {"after a frame the zeros may belong to",
         audio.left(audio.size() - 200) + QByteArray(200, '\0'),
         Id3v1Place::AfterAudio,
         {},
         audio.left(audio.size() - 200) + QByteArray(200, '\0') + V1("New")},
    };
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("song.mp3"), c.before);
        test::SetMode(path, 0640);
        EXPECT_EQ(WriteSongTags(path, c.place, V1("New"), c.update), TagChange::Done) << c.name;
        EXPECT_EQ(test::ReadBytes(path), c.after) << c.name;
        EXPECT_EQ(QFileInfo(path).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                              QFile::ReadUser | QFile::WriteUser |
                                                              QFile::ReadGroup)
            << c.name;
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
    const Case cases[] = {
        {"over a tag that has gone", untagged, Id3v1Place::OverTag},
        {"after the audio of a song that has a tag now", tagged, Id3v1Place::AfterAudio},
    };
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("changed.mp3"), c.bytes);
        EXPECT_EQ(WriteSongTags(path, c.place, V1("New"), {.Title = QStringLiteral("New")}),
                  TagChange::FileChanged)
            << c.name;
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
    const QByteArray tight = Id3v2(3, TextFrame("TIT2", "Old") + Picture) + audio + V1("Old");
    const QByteArray padded = Id3v2(3, TextFrame("TIT2", "Old") + Picture, 400) + audio;
    const Id3v2Update retitle{.Title = QStringLiteral("A title that needs more room")};
    struct Case {
        const char* name;
        QString folder;
        QByteArray bytes;
        Id3v1Place place;
        rlim_t limit; // 0: none
        mode_t mode;
        int error;
    };
    const Case cases[] = {
        {"a grown tag on a full disk", songs, tight, Id3v1Place::OverTag,
         rlim_t(tight.size() + 100), 0666, ErrorNumber::DiskFull},
        {"a grown tag in a folder the user may not change", locked, tight, Id3v1Place::OverTag, 0,
         0666, ErrorNumber::PermissionDenied},
        {"a tag in its padding, then no room for ID3v1", songs, padded, Id3v1Place::AfterAudio,
         rlim_t(padded.size() + 50), 0666, ErrorNumber::DiskFull},
        {"a read-only song", songs, tight, Id3v1Place::OverTag, 0, 0444,
         ErrorNumber::PermissionDenied},
    };
    for (const Case& c : cases) {
        const QString path = test::WriteBytes(c.folder + QStringLiteral("/song.mp3"), c.bytes);
        test::SetMode(path, c.mode);
        test::SetMode(locked, 0555);
        const QString report = test::RunAsNobody([&] {
            if (c.limit != 0) {
                if (const QString why = test::LimitFileSize(c.limit); !why.isEmpty())
                    return why;
            }
            try {
                WriteSongTags(path, c.place, V1("New"), retitle);
                return QStringLiteral("no error");
            } catch (const Error& error) {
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

    EditorTag edited;
    edited.Title = QString::fromUtf8("Neue \u00dcberschrift");
    edited.Artist = QStringLiteral("Band");
    edited.Year = QStringLiteral("2002");
    edited.Comment = QStringLiteral("Edited");
    edited.Genre = 8;
    for (const QString& path : {lame, ffmpeg}) {
        const QStringList before = test::ReadWithMutagen(path);
        ASSERT_TRUE(before.contains(QStringLiteral("APIC:3:image/png=") + pictureSha) ||
                    before.contains(QStringLiteral("APIC:0:image/png=") + pictureSha))
            << before.join(QLatin1Char('\n')).toStdString();
        if (!ReadEditorTag(path)) {
            ASSERT_EQ(AppendTag(path, EmptyTagBytes()), TagChange::Done); // "Add ID3"
        }
        ASSERT_EQ(SaveEditorTag(path, edited), TagChange::Done);

        const QStringList after = test::ReadWithMutagen(path);
        const bool v23 = before.value(0) == QStringLiteral("version=2.3");
        QStringList expected;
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
        for (const QString& added : {QStringLiteral("TDRC=2002"), QStringLiteral("TCON=Jazz")}) {
            const QString name = v23 && added.startsWith(QStringLiteral("TDRC"))
                                     ? QStringLiteral("TYER=2002")
                                     : added;
            if (!expected.contains(name))
                expected << name;
        }
        QStringList comments = after.filter(QStringLiteral("COMM::"));
        EXPECT_EQ(comments, QStringList{QStringLiteral("COMM::eng=Edited")})
            << after.join(QLatin1Char('\n')).toStdString();
        QStringList rest = after;
        for (const QString& comment : comments)
            rest.removeAll(comment);
        expected.sort();
        rest.sort();
        EXPECT_EQ(rest, expected) << path.toStdString() << "\n"
                                  << after.join(QLatin1Char('\n')).toStdString();

        TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
        ASSERT_NE(file.ID3v2Tag(), nullptr);
        EXPECT_EQ(QString::fromStdString(file.ID3v2Tag()->title().to8Bit(true)), edited.Title);
        EXPECT_EQ(file.ID3v2Tag()->header()->majorVersion(), v23 ? 3u : 4u);
        ASSERT_NE(file.ID3v1Tag(), nullptr);
        EXPECT_EQ(QString::fromStdString(file.ID3v1Tag()->title().to8Bit(true)), edited.Title);
    }
}

} // namespace
} // namespace zel
