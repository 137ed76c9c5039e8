#include "platform/error.h"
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

} // namespace
} // namespace zel
