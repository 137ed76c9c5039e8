/*
 * Checks the proposals that link a song's tags and its file name, in both directions.
 * ProposeArtistTitle splits a cleaned name into artist and title, ProposeNewTag fills the fields
 * of a new tag from ID3v2 and then from that split, and ProposeTagName builds a file name out of
 * the tags. The last two read real files, which the tests put together from a few MP3 frames with
 * tags before or after them.
 */
#include "tools/tagproposal.h"

#include "base/error.h"
#include "base/filenames.h"
#include "metadata/mp3bytes.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(ProposeArtistTitleTest, FromTheCleanedFileName)
{
    struct Case {
        const char* name;
        const char* artist;
        const char* title;
    };
    // The last four characters go as the extension whatever they are, so "abcd" leaves an empty
    // title. Only the first dash splits: "01 - some band - a song.mp3" has the artist "01", and
    // the second dash stays in the title.
    const Case cases[] = {
        // Without a dash the whole cleaned name, less its extension, is the title.
        {"my_first_song.MP3", "", "My First Song"},
        {"x.mp3", "", "X"},
        {"abcd", "", ""},
        // With one, the first dash splits artist from title.
        {"the band - a song.mp3", "The Band", "A Song"},
        {"artist-song.mp3", "Artist", "Song"},
        {"01 - some band - a song.mp3", "01", "Some Band - A Song"},
        {"band   -   song.mp3", "Band", "Song"},
        {"-song.mp3", "", "Song"},
        // The dash is found where cleaning left it: the spaces put round "&" do not
        // move the split, and a "~" splits as the dash it becomes.
        {"rock&roll-night.mp3", "Rock & Roll", "Night"},
        {"night~day.mp3", "Night", "Day"},
        // A name that is not UTF-8 is read as Windows-1252, as the tag's text is.
        {"caf\xE9 - \x93hit\x94.mp3", "Café", "“hit”"},
    };
    for (const Case& c : cases) {
        const ArtistTitle proposal = ProposeArtistTitle(FileNameText(c.name));
        EXPECT_EQ(proposal.Artist, QString::fromUtf8(c.artist)) << c.name;
        EXPECT_EQ(proposal.Title, QString::fromUtf8(c.title)) << c.name;
    }
}

TEST(ProposeArtistTitleTest, ATextShorterThanAnExtensionIsAnError)
{
    // The length that counts is that of the part the extension is cut from: "band-.mp" has eight
    // characters, but only the three of ".mp" follow its dash.
    for (const char* name : {"a.b", "", "band-.mp"}) {
        try {
            ProposeArtistTitle(QString::fromUtf8(name));
            ADD_FAILURE() << "no error for " << name;
        } catch (const Error& error) {
            EXPECT_EQ(error.Number(), ErrorNumber::InvalidArgument) << name;
        }
    }
}

// ID3v2 first, the file name for what it lacks, the program's defaults for the rest.
TEST(ProposeNewTagTest, FromTheId3v2TagThenTheFileName)
{
    using test::TextFrame;
    const test::TempFolder folder;
    const QByteArray audio = test::Frames(3);
    // The comment frame holds zero bytes, so its length is given: 1 for the encoding, 3 for "eng",
    // 1 for the empty description's end and 9 for the text make 14. Of the date "2004-05-01" only
    // the year is expected, and "Jazz" becomes its ID3v1 number, 8.
    const QByteArray full =
        test::Id3v2(4, TextFrame("TIT2", "Whole Title", 4) + TextFrame("TPE1", "Band", 4) +
                           TextFrame("TALB", "Album", 4) + TextFrame("TDRC", "2004-05-01", 4) +
                           test::Id3v2Frame("COMM", QByteArray("\0eng\0A comment", 14), 4) +
                           TextFrame("TCON", "Jazz", 4));
    // "Progressive Metal" has no number in the ID3v1 list, so the case below expects 12, the same
    // as for a song without a tag.
    const QByteArray titleOnly =
        test::Id3v2(3, TextFrame("TIT2", "Only Title") + TextFrame("TCON", "Progressive Metal"));
    struct Case {
        const char* name;
        QByteArray bytes;
        // In the order title, artist, album, year, comment, genre number.
        EditorTag fields;
        // True when the file name was needed but could not be split; the fields then still hold
        // what the tag and the defaults gave.
        bool failure;
    };
    const Case cases[] = {
        {"the band - a song.mp3",
         audio,
         {QStringLiteral("A Song"),
          QStringLiteral("The Band"),
          {},
          {},
          QStringLiteral("Tagged With ZEL Mp3"),
          12},
         false},
        {"x - y.mp3",
         full + audio,
         {QStringLiteral("Whole Title"), QStringLiteral("Band"), QStringLiteral("Album"),
          QStringLiteral("2004"), QStringLiteral("A comment"), 8},
         false},
        {"the band - a song.mp3",
         titleOnly + audio,
         {QStringLiteral("Only Title"),
          QStringLiteral("The Band"),
          {},
          {},
          QStringLiteral("Tagged With ZEL Mp3"),
          12},
         false},
        // The name is not needed, so its shortness does not matter.
        {"a.b",
         full + audio,
         {QStringLiteral("Whole Title"), QStringLiteral("Band"), QStringLiteral("Album"),
          QStringLiteral("2004"), QStringLiteral("A comment"), 8},
         false},
        {"a.b",
         titleOnly + audio,
         {QStringLiteral("Only Title"), {}, {}, {}, QStringLiteral("Tagged With ZEL Mp3"), 12},
         true},
    };
    for (const Case& c : cases) {
        // The file name is part of the input here, so each case is written under its own name.
        const QString path = test::WriteBytes(folder.File(QString::fromLatin1(c.name)), c.bytes);
        const NewTagProposal proposal = ProposeNewTag(path);
        EXPECT_EQ(proposal.Fields, c.fields) << c.name;
        // A name that is too short throws in ProposeArtistTitle, but here it comes back beside the
        // fields, so what the tag gave is not lost.
        EXPECT_EQ(proposal.Failure.has_value(), c.failure) << c.name;
    }
}

// ID3v2 first, field by field, then ID3v1; nothing to name the song by is refused.
TEST(ProposeTagNameTest, FromTheId3v2TagThenTheId3v1Tag)
{
    using test::TextFrame;
    const test::TempFolder folder;
    const QByteArray audio = test::Frames(3);
    const QByteArray v2 =
        test::Id3v2(4, TextFrame("TIT2", "A Title Longer Than Thirty Letters", 4) +
                           TextFrame("TPE1", "Band", 4));
    // The space at the end must not reach the proposed name, where it would stand before ".mp3".
    const QByteArray v2Title = test::Id3v2(3, TextFrame("TIT2", "Only Title "));
    // An empty text and a lone space both count as a missing field.
    const QByteArray v2Blank = test::Id3v2(3, TextFrame("TIT2", "") + TextFrame("TPE1", " "));
    const QByteArray v1 = test::Tag({.title = "Night Drone", .artist = "Low Hum", .pad = '\0'});
    // The title has 34 characters and an ID3v1 field holds 30, so this tag can carry no more than
    // "A Title Longer Than Thirty Let". With both tags in the file, the whole title shows that
    // ID3v2 was taken.
    const QByteArray v1Cut =
        test::Tag({.title = "A Title Longer Than Thirty Letters", .artist = "Other Band"});
    const QByteArray v1Blank = test::Tag({});
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* artist;
        const char* title;
        const char* proposed; // "" for a refusal
    };
    const Case cases[] = {
        {"ID3v2 alone", v2 + audio, "Band", "A Title Longer Than Thirty Letters",
         "Band - A Title Longer Than Thirty Letters.mp3"},
        {"ID3v1 alone, zero padded", audio + v1, "Low Hum", "Night Drone",
         "Low Hum - Night Drone.mp3"},
        {"both, ID3v2 whole", v2 + audio + v1Cut, "Band", "A Title Longer Than Thirty Letters",
         "Band - A Title Longer Than Thirty Letters.mp3"},
        {"ID3v1 for what ID3v2 lacks", v2Title + audio + v1, "Low Hum", "Only Title",
         "Low Hum - Only Title.mp3"},
        {"a title alone", v2Title + audio, "", "Only Title", " - Only Title.mp3"},
        {"no tag", audio, "", "", ""},
        {"blank tags", v2Blank + audio + v1Blank, "", "", ""},
    };
    for (const Case& c : cases) {
        // All cases share one path, since the file's present name plays no part: without a tag,
        // "song.mp3" gives no title.
        const QString path = test::WriteBytes(folder.File(QStringLiteral("song.mp3")), c.bytes);
        const TagName proposal = ProposeTagName(path);
        EXPECT_EQ(proposal.Artist, QString::fromUtf8(c.artist)) << c.name;
        EXPECT_EQ(proposal.Title, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(proposal.Name, QString::fromUtf8(c.proposed)) << c.name;
        const bool refused = *c.proposed == '\0';
        // A proposal has either a name or a refusal, and the other one is empty.
        EXPECT_EQ(proposal.Refusal, refused ? QString::fromLatin1(NoTagNameText) : QString())
            << c.name;
        // Put together, the two boxes read as the proposed name: "Band - " and the title with
        // ".mp3". A title alone still gets " - " in the first box, and a refusal has its text as
        // the only box.
        const QStringList boxes =
            refused ? QStringList{QString::fromLatin1(NoTagNameText)}
                    : QStringList{QString::fromUtf8(c.artist) + QStringLiteral(" - "),
                                  QString::fromUtf8(c.title) + QStringLiteral(".mp3")};
        EXPECT_EQ(TagNameBoxes(proposal), boxes) << c.name;
    }
    // With no song selected the path is the folder's.
    EXPECT_EQ(ProposeTagName(folder.Path()).Refusal, QString::fromLatin1(NoTagNameText));
}

} // namespace
} // namespace zel
