/*
 * These tests build ID3v2 tags of versions 2.2, 2.3 and 2.4 byte by byte and check the path from
 * Parse through Fields or Apply to Render. Parse gives an optional tag, Apply changes the frames
 * that differ from the requested fields and tells whether it changed something, and Render returns
 * the bytes. Comparing rendered bytes with hand-built ones shows that untouched frames survive as
 * they were. The last test covers the lookup of a genre's number by its name.
 */
#include "metadata/id3v2tag.h"

#include "metadata/mp3bytes.h"

#include <gtest/gtest.h>

#include <ostream>

namespace zel {

// googletest finds this function through the argument's namespace, so it must stand in zel and not
// in the unnamed namespace. Failures then show the six texts.
void PrintTo(const Id3v2Fields& f, std::ostream* out)
{
    *out << '{' << f.Title.toStdString() << '|' << f.Artist.toStdString() << '|'
         << f.Album.toStdString() << '|' << f.Year.toStdString() << '|' << f.Comment.toStdString()
         << '|' << f.Genre.toStdString() << '}';
}

namespace {

using test::Id3v2;
using test::Id3v2Frame;
using test::TextFrame;

// Builds a comment frame: encoding byte 0 for Latin-1, a three-letter language, the description, a
// zero that ends it, then the text. Version 2.2 names the frame COM, the later ones COMM. An empty
// description marks the user's own comment in these tests, while iTunNORM marks one of another
// program.
QByteArray Comment(const QByteArray& description, const QByteArray& text, int major = 3)
{
    return Id3v2Frame(major == 2 ? "COM" : "COMM",
                      '\0' + QByteArray("eng") + description + '\0' + text, major);
}

// UTF-16 with a byte order mark, as 2.3 taggers write text outside Latin-1.
QByteArray Utf16Frame(const QByteArray& id, const QString& text)
{
    QByteArray body("\x01\xFF\xFE", 3);
    for (const QChar c : text) {
        body += char(c.unicode() & 0xFF);
        body += char(c.unicode() >> 8);
    }
    return Id3v2Frame(id, body);
}

// Every 0xFF followed by 0x00 or by a byte with its top three bits set gets a 0x00 behind it.
QByteArray Unsynchronised(const QByteArray& bytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        // An FF at the very end gets a zero too, since nothing behind it shows that it can't form
        // a sync pattern. FF E0 becomes FF 00 E0 and FF 00 becomes FF 00 00, but FF D8 stays,
        // because D8 has only its top two bits set.
        if (quint8(bytes[i]) == 0xFF &&
            (i + 1 == bytes.size() || bytes[i + 1] == 0 || (quint8(bytes[i + 1]) & 0xE0) == 0xE0))
            out += '\0';
    }
    return out;
}

Id3v2Fields Fields(const QByteArray& tag)
{
    const std::optional<Id3v2Tag> parsed = Id3v2Tag::Parse(tag);
    // An ASSERT can't be used in a function that returns a value, so a failed parse is recorded
    // here and empty fields go back to the caller.
    EXPECT_TRUE(parsed);
    return parsed ? parsed->Fields() : Id3v2Fields();
}

TEST(Id3v2TagTest, TheSixFieldsOfEveryVersion)
{
    const QByteArray allFrames = TextFrame("TIT2", "Title") + TextFrame("TPE1", "Artist") +
                                 TextFrame("TALB", "Album") + TextFrame("TYER", "1999") +
                                 Comment("", "Words") + TextFrame("TCON", "(17)");
    // The picture's FF bytes test the removal of the added zeros: three of its four FFs get one.
    // The frame's size counts the bytes before that, so a reader that skipped the removal would
    // look for the next frame three bytes too early.
    const QByteArray picture = Id3v2Frame("APIC", QByteArray("\0image/jpeg\0\3\0", 14) +
                                                      QByteArray::fromHex("ffd8ffe000ff00ffe1"));
    // A size of 6, which in 2.3 doesn't count its own four bytes, then two flag bytes and four for
    // the padding size: ten bytes to skip before the first frame.
    const QByteArray extended = QByteArray::fromHex("00000006000000000000");
    // iTunes wrote 2.4 frame sizes as plain numbers: 200 would be 0x000000C8.
    const QByteArray plainSize =
        QByteArray("TIT2") + QByteArray::fromHex("000000c80000") + '\0' + QByteArray(199, 'l');
    struct Case {
        const char* name;
        QByteArray tag;
        Id3v2Fields fields;
    };
    // Genre numbers in brackets come back as names, "(17)" as Rock, and a recording time gives its
    // year. Of two comments the one without a description counts. Replacing the byte at 10, the
    // first behind the ten-byte frame header, with 3 declares the text as UTF-8.
    const Case cases[] = {
        {"2.3", Id3v2(3, allFrames, 100), {"Title", "Artist", "Album", "1999", "Words", "Rock"}},
        {"2.4, UTF-8 and a recording time",
         Id3v2(4, TextFrame("TIT2", "Caf\xc3\xa9 \xe2\x98\x83", 4).replace(10, 1, "\x03") +
                      TextFrame("TDRC", "2004-05-01", 4) + TextFrame("TCON", "Jazz", 4) +
                      Comment("iTunNORM", " 000001", 4) + Comment("", "Mine", 4)),
         {QString::fromUtf8("Caf\u00e9 \u2603"), "", "", "2004", "Mine", "Jazz"}},
        {"2.2",
         Id3v2(2, TextFrame("TT2", "Old") + TextFrame("TP1", "Band") + TextFrame("TYE", "1987") +
                      Comment("", "c", 2) + TextFrame("TCO", "(8)")),
         {"Old", "Band", "", "1987", "c", "Jazz"}},
        {"UTF-16",
         Id3v2(3, Utf16Frame("TIT2", QString::fromUtf8("\u65e5\u672c"))),
         {QString::fromUtf8("\u65e5\u672c"), "", "", "", "", ""}},
        {"2.3 unsynchronised as a whole",
         Id3v2(3, Unsynchronised(picture + allFrames), 0, 0x80),
         {"Title", "Artist", "Album", "1999", "Words", "Rock"}},
        {"2.3 with an extended header",
         Id3v2(3, extended + allFrames, 0, 0x40),
         {"Title", "Artist", "Album", "1999", "Words", "Rock"}},
        {"2.4 with plain sizes",
         Id3v2(4, plainSize + TextFrame("TPE1", "After", 4)),
         {QString(199, QLatin1Char('l')), "After", "", "", "", ""}},
        {"a genre name",
         Id3v2(3, TextFrame("TCON", "Progressive Metal")),
         {"", "", "", "", "", "Progressive Metal"}},
        {"bytes that are no frame end the list",
         Id3v2(3, TextFrame("TIT2", "T") + "junk!" + TextFrame("TPE1", "Lost")),
         {"T", "", "", "", "", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fields(c.tag), c.fields) << c.name;
}

// Such input may either fail to parse or parse with Exact() false; both tell a caller to leave the
// tag alone. The flag 0x40 means compression in 2.2, but an extended header in 2.3.
TEST(Id3v2TagTest, TagsNotToBeChanged)
{
    const QByteArray title = TextFrame("TIT2", "Title");
    struct Case {
        const char* name;
        QByteArray tag;
    };
    const Case cases[] = {
        {"a frame longer than the tag", Id3v2(3, title.left(title.size() - 2))},
        {"a compressed 2.2 tag", Id3v2(2, TextFrame("TT2", "T"), 0, 0x40)},
        {"no tag", QByteArray("TAG") + QByteArray(125, ' ')},
        {"cut short", Id3v2(3, title, 100).left(50)},
    };
    for (const Case& c : cases) {
        const std::optional<Id3v2Tag> parsed = Id3v2Tag::Parse(c.tag);
        EXPECT_TRUE(!parsed || !parsed->Exact()) << c.name;
    }
}

// A field whose frame already reads as the ID3v1 text does is left as it is: ID3v1 can
// only cut it short or replace what the code page lacks.
TEST(Id3v2TagTest, FieldsAlreadyInStepAreLeftAlone)
{
    // Two artists stand in one 2.4 frame with a zero between them, the album is two Japanese
    // characters in UTF-8, and the genre is a bare number. Each is a form that ID3v1 can't hold in
    // the same way.
    const QByteArray tag =
        Id3v2(4, TextFrame("TIT2", "A title much longer than thirty characters", 4) +
                     TextFrame("TPE1", QByteArray("One\0Two", 7), 4) +
                     TextFrame("TALB", "\xe6\x97\xa5\xe6\x9c\xac", 4).replace(10, 1, "\x03") +
                     TextFrame("TDRC", "2004-05-01", 4) + Comment("", "  spaced  ", 4) +
                     TextFrame("TCON", "17", 4));
    struct Case {
        const char* name;
        Id3v2Update update;
    };
    // The shortened title is the first 30 characters of the frame's text. The album's two
    // characters match two question marks. A year such as "19xx" isn't taken over, so the
    // recording time stays.
    const Case cases[] = {
        {"nothing asked", {}},
        {"the title cut to 30", {.Title = QStringLiteral("A title much longer than thirt")}},
        {"two artists as one text", {.Artist = QStringLiteral("One/Two")}},
        {"two artists with spaces", {.Artist = QStringLiteral("One / Two")}},
        {"the first of them", {.Artist = QStringLiteral("One")}},
        {"letters the code page lacks", {.Album = QStringLiteral("??")}},
        {"the year of a time", {.Year = QStringLiteral("2004")}},
        {"outer spaces", {.Comment = QStringLiteral("spaced")}},
        {"the genre by number", {.Genre = 17}},
        {"a year that is no number", {.Year = QStringLiteral("19xx")}},
    };
    for (const Case& c : cases) {
        // Each case parses anew, so a change made by one Apply can't reach the next.
        std::optional<Id3v2Tag> parsed = Id3v2Tag::Parse(tag);
        ASSERT_TRUE(parsed);
        EXPECT_FALSE(parsed->Apply(c.update)) << c.name;
        // Given its old size as the place to fill, the tag must come back byte for byte.
        EXPECT_EQ(parsed->Render(tag.size(), 0), tag) << c.name;
    }
}

// Changed fields take their frames' places; every other frame, and the frames of other
// programs' comments, stay byte for byte, in their order.
TEST(Id3v2TagTest, ChangedFieldsReplaceTheirFramesOnly)
{
    // The 3000 FF bytes would grow if Render added unsynchronisation zeros, so they show that the
    // picture is copied as it is. The lengths are passed explicitly because the texts contain
    // zeros.
    const QByteArray picture =
        Id3v2Frame("APIC", QByteArray("\0image/png\0\3\0", 13) + QByteArray(3000, char(0xFF)));
    const QByteArray lyrics = Id3v2Frame("USLT", QByteArray("\0eng\0la la", 10));
    const QByteArray gain = Id3v2Frame("TXXX", QByteArray("\0replaygain_track_gain\0-6.2 dB", 30));
    const QByteArray norm = Comment("iTunNORM", " 0000");
    const QByteArray before =
        Id3v2(3,
              TextFrame("TIT2", "Old") + picture + TextFrame("TPE1", "Band") + lyrics + norm +
                  TextFrame("TYER", "1999") + TextFrame("TDRC", "1999") + gain +
                  TextFrame("TCON", "Rock"),
              600);
    std::optional<Id3v2Tag> tag = Id3v2Tag::Parse(before);
    ASSERT_TRUE(tag);
    // The title is replaced where it stands, and the artist, being equal, stays. The new year goes
    // into TYER while the TDRC with the old one is dropped. Genre 255 removes TCON. Album and
    // comment have no frame to replace, as the iTunNORM comment belongs to another program, so
    // they are added at the end.
    ASSERT_TRUE(tag->Apply({.Title = QStringLiteral("New"),
                            .Artist = QStringLiteral("Band"),
                            .Album = QStringLiteral("Album"),
                            .Year = QStringLiteral("2001"),
                            .Comment = QStringLiteral("Mine"),
                            .Genre = 255}));
    const QByteArray after = tag->Render(before.size(), 0);
    EXPECT_EQ(after.size(), before.size());
    const QByteArray frames = TextFrame("TIT2", "New") + picture + TextFrame("TPE1", "Band") +
                              lyrics + norm + TextFrame("TYER", "2001") + gain +
                              TextFrame("TALB", "Album") +
                              Id3v2Frame("COMM", QByteArray("\0eng\0Mine", 9));
    // The padding takes up the difference: what remains of the old size after the ten header bytes
    // and the frames is zeros, so the audio behind the tag needn't move.
    EXPECT_EQ(after, Id3v2(3, frames, before.size() - 10 - frames.size()));

    // A text outside Latin-1 goes as UTF-16 in 2.3, as UTF-8 in 2.4; 2.2 keeps its names.
    const QString snow = QString::fromUtf8("Snow \u2603");
    struct Case {
        int major;
        QByteArray title;
        QByteArray expected;
    };
    // In the 2.2 case mid(10) drops the 2.3 frame header, and the same UTF-16 body goes under the
    // three-letter name.
    const Case cases[] = {
        {3, TextFrame("TIT2", "x"), Utf16Frame("TIT2", snow)},
        {4, TextFrame("TIT2", "x", 4),
         TextFrame("TIT2", "Snow \xe2\x98\x83", 4).replace(10, 1, "\x03")},
        {2, TextFrame("TT2", "x"), Id3v2Frame("TT2", Utf16Frame("TIT2", snow).mid(10))},
    };
    for (const Case& c : cases) {
        std::optional<Id3v2Tag> versioned = Id3v2Tag::Parse(Id3v2(c.major, c.title));
        ASSERT_TRUE(versioned) << c.major;
        ASSERT_TRUE(versioned->Apply({.Title = snow})) << c.major;
        EXPECT_EQ(versioned->Render(0, 0), Id3v2(c.major, c.expected)) << c.major;
        EXPECT_EQ(Id3v2Tag::Parse(versioned->Render(0, 0))->Fields().Title, snow) << c.major;
    }
}

// An empty text removes the field's frames, the second TIT2 included; a title left over there
// would show up again in players. Genre 255 does the same to TCON.
TEST(Id3v2TagTest, EmptyTextsRemoveTheirFrames)
{
    const QByteArray kept = TextFrame("TPE1", "Band");
    std::optional<Id3v2Tag> tag = Id3v2Tag::Parse(Id3v2(
        3, TextFrame("TIT2", "T") + kept + TextFrame("TIT2", "Twice") + TextFrame("TCON", "8")));
    ASSERT_TRUE(tag);
    ASSERT_TRUE(tag->Apply({.Title = QString(), .Genre = 255}));
    EXPECT_EQ(tag->Render(0, 0), Id3v2(3, kept));
}

// A tag that outgrows its place gets room for the next edits; flags of dropped parts go.
TEST(Id3v2TagTest, RenderFillsTheOldPlaceOrLeavesRoom)
{
    // A footer is a ten-byte copy of the header with its marker reversed, announced by flag 0x10.
    // Render writes none, so that flag must go too, while 0x20 stays.
    const QByteArray footer = QByteArray("3DI\x04\0\x10", 6) + QByteArray(4, '\0');
    std::optional<Id3v2Tag> tag =
        Id3v2Tag::Parse(Id3v2(4, TextFrame("TIT2", "Old", 4), 0, 0x10 | 0x20) + footer);
    ASSERT_TRUE(tag);
    ASSERT_TRUE(tag->Apply({.Title = QStringLiteral("A longer title")}));
    const QByteArray frame = TextFrame("TIT2", "A longer title", 4);
    // The tag fits into 100 bytes and is padded to exactly that size. With 20 bytes the two
    // ten-byte headers alone take up the place, so the tag outgrows it and gets the 2048 bytes of
    // room instead.
    EXPECT_EQ(tag->Render(100, 2048), Id3v2(4, frame, 100 - 10 - frame.size(), 0x20));
    EXPECT_EQ(tag->Render(20, 2048), Id3v2(4, frame, 2048, 0x20));
}

// A genre goes into ID3v2 under the name other players give its number, never the tag
// editor's own spelling of it.
TEST(Id3v2TagTest, AGenreGoesInByItsStandardName)
{
    struct Case {
        quint8 number;
        const char* name;
    };
    const Case cases[] = {{8, "Jazz"},       {30, "Fusion"},   {78, "Rock & Roll"},
                          {115, "Folklore"}, {126, "Goa"},     {144, "Thrash Metal"},
                          {147, "Synthpop"}, {148, "Abstract"}};
    for (const Case& c : cases) {
        std::optional<Id3v2Tag> tag = Id3v2Tag::Parse(Id3v2(3, TextFrame("TCON", "Rock")));
        ASSERT_TRUE(tag);
        ASSERT_TRUE(tag->Apply({.Genre = c.number})) << int(c.number);
        // The frame holds the plain name and not a number in brackets. For 30 that is "Fusion",
        // though the editor's list says "Fussion".
        EXPECT_EQ(tag->Render(0, 0), Id3v2(3, TextFrame("TCON", c.name))) << int(c.number);
    }
}

// Case and outer spaces don't matter. A name in neither list gives 255, the number for no genre,
// and so does a null string.
TEST(GenreNumberOfNameTest, EitherListAnyCase)
{
    EXPECT_EQ(GenreNumberOfName(QStringLiteral("Rock")), 17);
    EXPECT_EQ(GenreNumberOfName(QStringLiteral("jazz")), 8);
    EXPECT_EQ(GenreNumberOfName(QStringLiteral(" Other ")), 12);
    EXPECT_EQ(GenreNumberOfName(QStringLiteral("Synthpop")), 147);
    // Tags written with the editor's spellings still read as their numbers.
    EXPECT_EQ(GenreNumberOfName(QStringLiteral("Fussion")), 30);
    EXPECT_EQ(GenreNumberOfName(QStringLiteral("Psychadelic")), 67);
    EXPECT_EQ(GenreNumberOfName(QStringLiteral("Progressive Metal")), 255);
    EXPECT_EQ(GenreNumberOfName(QString()), 255);
}

} // namespace
} // namespace zel
