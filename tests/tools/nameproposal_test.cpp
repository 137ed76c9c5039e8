#include "base/error.h"
#include "base/filenames.h"
#include "base/messages.h"
#include "tools/nameproposal.h"

#include "tools/nameproposals.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(ProposeSongNameTest, DashesAreSpacedOutThenTheNameIsCleaned)
{
    for (const test::NameProposal& c : test::NameProposals)
        EXPECT_EQ(ProposeSongName(QString::fromUtf8(c.name)), QString::fromUtf8(c.proposal))
            << c.name;
}

// A name that is not UTF-8 is read as Windows-1252, which such names are, so that the
// proposal is a name every program reads; a byte the code page lacks shows as U+FFFD.
TEST(ProposeSongNameTest, ANameThatIsNotUtf8IsMended)
{
    struct Case {
        QByteArray name;
        QString mended;
        QString proposal;
    };
    const Case cases[] = {
        {"caf\xE9 song.mp3", QStringLiteral("café song.mp3"), QStringLiteral("Café Song.mp3")},
        {"\x93quoted\x94-x.mp3", QStringLiteral("“quoted”-x.mp3"),
         QStringLiteral("“quoted” - X.mp3")},
        {"lone \x80 byte.mp3", QStringLiteral("lone € byte.mp3"),
         QStringLiteral("Lone € Byte.mp3")},
        {"overlong \xC0\xAF.mp3", QStringLiteral("overlong À¯.mp3"),
         QStringLiteral("Overlong à¯.mp3")},
        {"a\xE9.mp3", QStringLiteral("aé.mp3"), QStringLiteral("Aé.mp3")},
        {"a\xE8.mp3", QStringLiteral("aè.mp3"), QStringLiteral("Aè.mp3")},
        {"unassigned \x81.mp3", QStringLiteral("unassigned \uFFFD.mp3"),
         QStringLiteral("Unassigned \uFFFD.mp3")},
        // Valid UTF-8 is not read again, even where it looks like Windows-1252 text.
        {"caf\xC3\xA9.mp3", QStringLiteral("café.mp3"), QStringLiteral("Café.mp3")},
    };
    for (const Case& c : cases) {
        const QString name = FileNameText(c.name);
        EXPECT_EQ(MendedName(name), c.mended) << c.name.toStdString();
        EXPECT_EQ(ProposeSongName(name), c.proposal) << c.name.toStdString();
    }
}

TEST(MoveTrackNumberTest, TheTrackNumberGoesBehindTheArtist)
{
    struct Case {
        const char* text;
        const char* moved;
    };
    const Case cases[] = {
        {"01 - Artist - Title.mp3", "Artist - 01 - Title.mp3"},
        {"01 - Some Band - A Song.mp3", "Some Band - 01 - A Song.mp3"},
        {"7 - A - B - C.mp3", "A - 7 - B - C.mp3"},
    };
    for (const Case& c : cases) {
        const std::optional<QString> moved = MoveTrackNumber(QString::fromUtf8(c.text));
        ASSERT_TRUE(moved.has_value()) << c.text;
        EXPECT_EQ(*moved, QString::fromUtf8(c.moved)) << c.text;
    }
}

TEST(MoveTrackNumberTest, TextsItCannotTake)
{
    // No "-" in the first six characters: nothing to move, and no error.
    for (const char* text : {"Artist - Title.mp3", "", "012345-x y - z"})
        EXPECT_FALSE(MoveTrackNumber(QString::fromUtf8(text)).has_value()) << text;
    // Fewer than two spaces, or no "- " after the second one: an invalid argument.
    for (const char* text : {"01 - Title.mp3", "01-Title.mp3", "01 -Title -x.mp3", "-"}) {
        try {
            MoveTrackNumber(QString::fromUtf8(text));
            ADD_FAILURE() << "no error for " << text;
        } catch (const Error& error) {
            EXPECT_EQ(error.Number(), ErrorNumber::InvalidArgument) << text;
        }
    }
}

TEST(NothingToDoTest, TheReportSaysWhatWasFoundUnderNumberZero)
{
    MessageRecorder boxes;
    const ScopedMessageService scope(boxes);
    ShowErrorBox(NoTrackNumberToMove());
    ShowErrorBox(NameAlreadyTidy());
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Error - 0"));
    EXPECT_EQ(boxes.boxes[0].text,
              QStringLiteral("ZEL Mp3 - The name has no leading track number to move"));
    EXPECT_EQ(boxes.boxes[1].title, QStringLiteral("Error - 0"));
    EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("ZEL Mp3 - The name is already tidy"));
}

} // namespace
} // namespace zel
