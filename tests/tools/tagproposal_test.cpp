#include "tools/tagproposal.h"

#include "platform/error.h"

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
    };
    for (const Case& c : cases) {
        const ArtistTitle proposal = ProposeArtistTitle(QString::fromUtf8(c.name));
        EXPECT_EQ(proposal.Artist, QString::fromUtf8(c.artist)) << c.name;
        EXPECT_EQ(proposal.Title, QString::fromUtf8(c.title)) << c.name;
    }
}

TEST(ProposeArtistTitleTest, ATextShorterThanAnExtensionIsAnError)
{
    for (const char* name : {"a.b", "", "band-.mp"}) {
        try {
            ProposeArtistTitle(QString::fromUtf8(name));
            ADD_FAILURE() << "no error for " << name;
        } catch (const Error& error) {
            EXPECT_EQ(error.Number(), ErrorNumber::InvalidArgument) << name;
        }
    }
}

} // namespace
} // namespace zel
