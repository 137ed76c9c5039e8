/*
 * Runs the commands of zelmp3-tool inside the test process and checks the exit status, the text on
 * both streams and the bytes left in the files. RunTool passes the arguments to RunToolCommand and
 * catches the output in strings; files come from generated MP3 data in a temporary folder and are
 * read back through Mp3Info, ReadId3v2Fields or as raw bytes. The statuses expected are 0 for
 * success, 1 when a file cannot be handled and 2 for a wrong command line. Expected sizes add up
 * frames of 417 bytes and an ID3v1 tag of 128.
 */
#include "app/toolcommand.h"

#include "metadata/id3v2tag.h"
#include "metadata/mp3bytes.h"
#include "metadata/mp3info.h"
#include "support/childprocess.h"
#include "support/fixtures.h"

#include <QRegularExpression>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace zel {
namespace {

using test::Bytes;
using test::Cbr128;
using test::Frames;
using test::Tag;

// What one run of the tool left behind. The status starts at -1, which no test expects, so a value
// that was never set cannot pass for a result.
struct Result {
    int status = -1;
    QString out;
    QString err;
};

Result RunTool(const QStringList& args)
{
    Result result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.status = RunToolCommand(args, out, err);
    // The streams point at the strings inside result, so anything they still buffer has to arrive
    // there before result is returned.
    out.flush();
    err.flush();
    return result;
}

// googletest builds a new fixture object for each test, so no test sees the files of another.
class ToolCommandTest : public ::testing::Test {
protected:
    // The returned path goes straight into the tool's arguments.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        return test::WriteBytes(folder.File(name), bytes);
    }

    test::TempFolder folder;
};

TEST(EscapeToolValueTest, ControlCharactersAndBackslashes)
{
    EXPECT_EQ(EscapeToolValue(QStringLiteral("plain \u00e9")), QStringLiteral("plain \u00e9"));
    EXPECT_EQ(EscapeToolValue(QStringLiteral("a\r\nb")), QStringLiteral("a\\x0D\\x0Ab"));
    // Built by count, since a NUL inside a literal is easily lost on the way to a QString.
    EXPECT_EQ(EscapeToolValue(QString(2, QChar(0))), QStringLiteral("\\x00\\x00"));
    // A backslash of the value is doubled, so the text \x41 comes out as \\x41 and cannot be taken
    // for an escaped character. Hex digits are upper case.
    EXPECT_EQ(EscapeToolValue(QStringLiteral("\x1f \\x41")), QStringLiteral("\\x1F \\\\x41"));
}

TEST_F(ToolCommandTest, InfoPrintsOneBlockPerFile)
{
    const QString tagged =
        Write(QStringLiteral("tagged.mp3"),
              test::CbrSong(4000000) + Tag({.title = "Ab\\c" + QByteArray(2, '\0'),
                                            .artist = "Caf\xe9",
                                            .year = "2001",
                                            .comment = "Words" + QByteArray(24, '\0') + "\x04",
                                            .genre = 17}));
    const QString missing = folder.File(QStringLiteral("missing.mp3"));

    // The missing file makes the status 1 but does not keep either block from being printed.
    const Result r = RunTool({QStringLiteral("info"), tagged, missing});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(missing)) << r.err.toStdString();
    // An empty line parts the blocks. Line ends inside values are escaped, as in InfoString below,
    // so a value cannot break a block apart.
    const QStringList blocks = r.out.split(QStringLiteral("\n\n"));
    ASSERT_EQ(blocks.size(), 2) << r.out.toStdString();
    // FileBytes counts the tag too: 4000000 + 128. At 128 kbit/s, 4000000 bytes last 4000000 * 8 /
    // 128000 = 250 seconds.
    EXPECT_EQ(blocks[0], QStringLiteral("Path=") + tagged +
                             QStringLiteral("\n"
                                            "FileName=") +
                             tagged +
                             QStringLiteral("\n"
                                            "Title=Ab\\\\c\n"
                                            "Artist=Caf\u00e9\n"
                                            "Album=\n"
                                            "Year=2001\n"
                                            "Comments=Words\n"
                                            "Track=4\n"
                                            "Genre=17\n"
                                            "HasTag=true\n"
                                            "FileBytes=4000128\n"
                                            "Seconds=250\n"
                                            "MpegVersion=1\n"
                                            "LayerVersion=3\n"
                                            "kbits=128\n"
                                            "Frames=0\n"
                                            "Hz=44100\n"
                                            "Mode=Joint Stereo\n"
                                            "PrivateBit=No\n"
                                            "CrCs=No\n"
                                            "Copyrighted=No\n"
                                            "Original=Yes\n"
                                            "EMPHASIS=None\n"
                                            "CHANNELS=2\n"
                                            "InfoString=Size: 4000128 bytes\\x0D\\x0ALength: 250 "
                                            "seconds\\x0D\\x0AMPEG 1.0 layer 3\\x0D\\x0A128kbit, "
                                            "0 frames\\x0D\\x0A44100hz Joint Stereo\\x0D\\x0A"
                                            "Private: No\\x0D\\x0ACRCs: No\\x0D\\x0ACopyrighted: "
                                            "No\\x0D\\x0AOriginal: Yes\\x0D\\x0AEmphasis: None"));
    // The missing file's block shows the reset values.
    EXPECT_TRUE(blocks[1].startsWith(QStringLiteral("Path=") + missing +
                                     QStringLiteral("\nFileName=\nTitle=\n")));
    // Genre 12 is "Other" in ID3v1, so a file that was not read shows that and not 0, which would
    // be Blues.
    EXPECT_TRUE(blocks[1].contains(QStringLiteral("\nGenre=12\nHasTag=false\nFileBytes=0\n")));
    // A single line end closes the last block; the empty line stands only between blocks.
    EXPECT_TRUE(blocks[1].endsWith(QStringLiteral("\nCHANNELS=0\nInfoString=\n")));
}

TEST_F(ToolCommandTest, DetailsBlocksAndTheReadersFailure)
{
    const QString good = Write(QStringLiteral("good.mp3"), test::CbrSong(100000));
    // The folder has to be open to the other user, so that the refusal comes from the file's own
    // mode.
    test::OpenToEverybody(folder.Path());
    const QString locked = Write(QStringLiteral("locked.mp3"), Frames(2));
    // Write permission for the owner alone: nobody else may read the file. The test switches user
    // because root would read it whatever the mode says.
    test::SetMode(locked, 0200);

    Result r = RunTool({QStringLiteral("details"), good});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, QString());
    EXPECT_EQ(r.out, QStringLiteral("Path=") + good +
                         QStringLiteral("\nBitRateText=128Kbit\n"
                                        "ModeText= Joint Stereo\n"
                                        "CopyrightText= No\n"
                                        "CrcText=No\n"
                                        "EmphasisText= None\n"
                                        "FrequencyText=44100 Hz\n"
                                        "LayerText=Layer 3\n"
                                        "LengthText=6 seconds\n"
                                        "VersionText=MPEG 1.0\n"
                                        "OriginalText= Yes\n"
                                        "SizeText=100000 bytes\n"));

    // A file the user may not read.
    const QString report = test::RunAsNobody([&] {
        // The locked file comes first, so the good block behind it shows that a failure does not
        // end the run. The lambda hands back a description of what went wrong, or an empty string,
        // and the check is made outside.
        const Result r = RunTool({QStringLiteral("details"), locked, good});
        const QStringList blocks = r.out.split(QStringLiteral("\n\n"));
        // The block count is tested before blocks[1] is used.
        if (r.status != 1 || blocks.size() != 2)
            return QStringLiteral("status %1, %2 blocks").arg(r.status).arg(blocks.size());
        // The failed file keeps its block, with an Error line added at the end. The split has
        // taken that line's own line end.
        if (!blocks[0].endsWith(
                QStringLiteral("\nSizeText=\nError=70 ZEL Mp3 - Permission denied")))
            return blocks[0];
        if (!blocks[1].endsWith(QStringLiteral("\nSizeText=100000 bytes\n")))
            return blocks[1];
        return QString();
    });
    EXPECT_EQ(report, QString());
}

// A song's ID3v2 tag changes with the fields given, and only with them; a song tagged
// only there starts its ID3v1 tag from it.
TEST_F(ToolCommandTest, TagKeepsTheId3v2TagInStep)
{
    // The file starts with an ID3v2 tag only, without an ID3v1 tag at the end. Its 200 bytes of
    // padding are ample for the album: a frame for "New Album" takes 20 bytes in Latin-1, 10 of
    // header, 1 for the encoding and 9 of text. "(17)" refers to ID3v1 genre 17, Rock.
    const QByteArray v2 = test::Id3v2(
        3,
        test::TextFrame("TIT2", "A title longer than thirty characters") +
            test::TextFrame("TPE1", "Artist") + test::TextFrame("TYER", "1999") +
            test::TextFrame("TCON", "(17)") + test::Id3v2Frame("APIC", QByteArray(5000, 'p')),
        200);
    const QString path = Write(QStringLiteral("v2.mp3"), v2 + Frames(4));
    const Result r = RunTool(
        {QStringLiteral("tag"), path, QStringLiteral("--album"), QStringLiteral("New Album")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    Mp3Info info;
    info.SetFileName(path);
    // ID3v1 has 30 bytes for a title, so the copy is cut there, while the ID3v2 tag checked below
    // keeps the full text.
    EXPECT_EQ(info.Title(), QStringLiteral("A title longer than thirty cha"));
    EXPECT_EQ(info.Artist(), QStringLiteral("Artist"));
    EXPECT_EQ(info.Album(), QStringLiteral("New Album"));
    EXPECT_EQ(info.Year(), QStringLiteral("1999"));
    EXPECT_EQ(info.Genre(), 17);
    const std::optional<Id3v2Fields> fields = ReadId3v2Fields(path);
    ASSERT_TRUE(fields);
    EXPECT_EQ(*fields, (Id3v2Fields{QStringLiteral("A title longer than thirty characters"),
                                    QStringLiteral("Artist"), QStringLiteral("New Album"),
                                    QStringLiteral("1999"), QString(), QStringLiteral("Rock")}));
    // The tag took the album in its padding, and the audio did not move.
    const QByteArray bytes = test::ReadBytes(path);
    // The file grows only by the new ID3v1 tag: v2.size() + 1668 bytes of frames + 128.
    EXPECT_EQ(bytes.size(), v2.size() + 4 * 417 + 128);
    EXPECT_EQ(bytes.mid(v2.size(), 4 * 417), Frames(4));

    // Blanked and written again, the tag takes its old place.
    ASSERT_EQ(RunTool({QStringLiteral("clear-tag"), path}).status, 0);
    ASSERT_EQ(
        RunTool({QStringLiteral("tag"), path, QStringLiteral("--year"), QStringLiteral("2001")})
            .status,
        0);
    // Had the second write not reused the blanked 128 bytes, the file would be longer by another
    // tag.
    EXPECT_EQ(QFileInfo(path).size(), bytes.size());
    EXPECT_EQ(ReadId3v2Fields(path)->Year, QStringLiteral("2001"));
}

TEST_F(ToolCommandTest, TagChangesOnlyTheGivenFields)
{
    const QString path = Write(QStringLiteral("-dash.mp3"),
                               Frames(5) + Tag({.title = "Old", .artist = "Kept", .genre = 3}));

    // Both ways of giving a value are used, "--year=20245" and "--title -New-"; the word after an
    // option is its value even with a leading dash. 255 is the largest genre a byte holds.
    Result r = RunTool({QStringLiteral("tag"), QStringLiteral("--title"), QStringLiteral("-New-"),
                        QStringLiteral("--year=20245"), QStringLiteral("--genre"),
                        QStringLiteral("255"), QStringLiteral("--comment"),
                        QString::fromUtf8("\u2603 snow"), QStringLiteral("--"), path});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    Mp3Info info;
    info.SetFileName(path);
    EXPECT_EQ(info.Title(), QStringLiteral("-New-"));
    EXPECT_EQ(info.Artist(), QStringLiteral("Kept"));
    // The year field has four bytes, so 20245 loses its last digit.
    EXPECT_EQ(info.Year(), QStringLiteral("2024"));
    // The snowman has no Latin-1 code and is stored as '?'.
    EXPECT_EQ(info.Comments(), QStringLiteral("? snow"));
    EXPECT_EQ(info.Genre(), 255);
    // 5 * 417 + 128 = 2213 bytes: the old tag was overwritten, not followed by a second one.
    EXPECT_EQ(QFileInfo(path).size(), 5 * 417 + 128);

    // A file without a tag gets one.
    const QString bare = Write(QStringLiteral("bare.mp3"), Bytes(2000, {{0, Cbr128}}));
    r = RunTool({QStringLiteral("tag"), bare, QStringLiteral("--artist"), QStringLiteral("A")});
    ASSERT_EQ(r.status, 0);
    info.SetFileName(bare);
    EXPECT_EQ(info.Artist(), QStringLiteral("A"));
    // The new tag was given no genre and gets 12, the same value a reset Mp3Info shows.
    EXPECT_EQ(info.Genre(), 12);
    // 2000 bytes of audio and 128 of tag.
    EXPECT_EQ(QFileInfo(bare).size(), 2128);
}

TEST_F(ToolCommandTest, ClearTag)
{
    const QByteArray audio = Frames(5);
    const QString path = Write(QStringLiteral("clear.mp3"), audio + Tag({.title = "x"}));
    EXPECT_EQ(RunTool({QStringLiteral("clear-tag"), path}).status, 0);
    // The comparison covers the audio and three bytes more, where the mark "TAG" stood. With the
    // mark gone, the file counts as untagged.
    EXPECT_EQ(test::ReadBytes(path).left(audio.size() + 3), audio + QByteArray(3, '\0'));

    // There is no tag left to clear, which is a failure with a message and not a silent success.
    const Result again = RunTool({QStringLiteral("clear-tag"), path});
    EXPECT_EQ(again.status, 1);
    EXPECT_FALSE(again.err.isEmpty());
}

TEST_F(ToolCommandTest, MissingAndNonRegularFiles)
{
    for (const QStringList& args :
         {QStringList{QStringLiteral("tag"), folder.Path(), QStringLiteral("--title"),
                      QStringLiteral("x")},
          QStringList{QStringLiteral("clear-tag"), folder.File(QStringLiteral("none.mp3"))},
          QStringList{QStringLiteral("details"), folder.Path()}}) {
        // The command lines are well formed, so the status is 1 for the file and not 2 for the
        // usage.
        const Result r = RunTool(args);
        EXPECT_EQ(r.status, 1) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << args.join(' ').toStdString();
    }
    // A folder still gets its block, with empty values to the end and no Error line, unlike the
    // unreadable file in the details test.
    const Result r = RunTool({QStringLiteral("details"), folder.Path()});
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("\nOriginalText=\nSizeText=\n")));
}

TEST_F(ToolCommandTest, GenresAndCleanName)
{
    Result r = RunTool({QStringLiteral("genres")});
    EXPECT_EQ(r.status, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Numbers 0 to 148. Entry 0 is blank, so each genre checked here is listed one above its ID3v1
    // code: Blues has code 0 and is listed as 1, Other has 12 and is listed as 13.
    ASSERT_EQ(lines.size(), 149);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("0=\n1=Blues\n")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("\n13=Other\n")));
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("\n148=Synthpop\n")));

    // Behind "--" a leading dash is part of a name. The empty name still gets its line, so the
    // output has one line for each name, in order.
    r = RunTool({QStringLiteral("clean-name"), QStringLiteral("rock&roll_song"),
                 QStringLiteral("--"), QStringLiteral("-x~y"), QStringLiteral("")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, QStringLiteral("Rock & Roll Song\n-x-y\n\n"));
}

TEST_F(ToolCommandTest, UsageHelpAndVersion)
{
    struct Case {
        QStringList args;
        int status;
    };
    // The file exists, so the refusals below are due to the arguments alone.
    const QString file = Write(QStringLiteral("f.mp3"), Cbr128);
    // 256 is one above the largest genre, and "rock" is refused because a genre is given by
    // number. "-x" without a "--" before it is read as an option.
    const Case bad[] = {
        {{}, 2},
        {{QStringLiteral("play")}, 2},
        {{QStringLiteral("info")}, 2},
        {{QStringLiteral("info"), QStringLiteral("--title"), QStringLiteral("x"), file}, 2},
        {{QStringLiteral("tag"), file, QStringLiteral("--genre"), QStringLiteral("256")}, 2},
        {{QStringLiteral("tag"), file, QStringLiteral("--genre"), QStringLiteral("rock")}, 2},
        {{QStringLiteral("tag"), file, QStringLiteral("--title")}, 2},
        {{QStringLiteral("tag"), file, file}, 2},
        {{QStringLiteral("clear-tag")}, 2},
        {{QStringLiteral("genres"), QStringLiteral("x")}, 2},
        {{QStringLiteral("clean-name"), QStringLiteral("-x")}, 2},
        {{QStringLiteral("--bogus")}, 2},
    };
    for (const Case& c : bad) {
        const Result r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        // Usage errors go to the error stream only, so a script reading the output gets nothing.
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << c.args.join(' ').toStdString();
    }
    // A bad genre never reaches the file.
    EXPECT_EQ(test::ReadBytes(file), Cbr128);

    // Help is given even where the rest is incomplete: "info" without a file ends in 2 above, but
    // in 0 here.
    for (const QStringList& args :
         {QStringList{QStringLiteral("--help")},
          QStringList{QStringLiteral("info"), QStringLiteral("--help")}}) {
        const Result r = RunTool(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: zelmp3-tool"))) << r.out.toStdString();
    }
    const Result version = RunTool({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    // The build number may be any digits, so the pattern holds from one build to the next; the
    // version itself is fixed at 1.0.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^zelmp3-tool 1\\.0 Build \\[\\d+\\]\n$"))
                    .match(version.out)
                    .hasMatch())
        << version.out.toStdString();
}

} // namespace
} // namespace zel
