/*
 * Checks the song search: which names a text finds, how the found part is shown in capitals, and
 * which list entry each result points to. Most cases go through SearchSongs on a small list; the
 * last test calls SearchDisplayText on single names, where letters beyond ASCII could shift the
 * match.
 */
#include "base/filenames.h"
#include "base/listitems.h"
#include "tools/songmatch.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

// The results keep their order here, so a comparison with the expected list checks order as well
// as content.
QStringList Shown(const ListItems& songs, const QString& text)
{
    QStringList shown;
    for (const SongMatch& match : SearchSongs(songs, text))
        shown << match.display;
    return shown;
}

TEST(SongMatchTest, MatchesAnywhereAndUpperCasesTheFirstOccurrence)
{
    const StringListItems songs(
        {"Blue Night.mp3", "night rain.wav", "Night and night.mp3", "Other.wma", "RAIN.MP3"});
    struct Case {
        const char* text;
        QStringList shown;
    };
    // Only the matched letters change: "night and n" covers the first 11 characters of "Night and
    // night.mp3", which gives "NIGHT AND N" and then "ight.mp3" untouched. An empty text finds
    // every name and changes none, and a text longer than the name finds nothing.
    const Case cases[] = {
        {"NIGHT", {"Blue NIGHT.mp3", "NIGHT rain.wav", "NIGHT and night.mp3"}},
        {"rain", {"night RAIN.wav", "RAIN.MP3"}},
        {"night and n", {"NIGHT AND Night.mp3"}},
        {".mp3", {"Blue Night.MP3", "Night and night.MP3", "RAIN.MP3"}},
        {"wav", {"night rain.WAV"}},
        {"", {"Blue Night.mp3", "night rain.wav", "Night and night.mp3", "Other.wma", "RAIN.MP3"}},
        {"nothing like it", {}},
        {"Blue Night.mp3 and more", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(songs, QString::fromUtf8(c.text)), c.shown) << c.text;
}

TEST(SongMatchTest, ResultsKeepTheirEntryInListOrder)
{
    const StringListItems songs({"a x.mp3", "b.mp3", "c x.mp3"});
    const std::vector<SongMatch> matches = SearchSongs(songs, QStringLiteral("X"));
    ASSERT_EQ(matches.size(), 2u);
    // The entry is the index in the searched list, not among the results: "b.mp3" is skipped, so
    // the second result is entry 2.
    EXPECT_EQ(matches[0].entry, 0);
    EXPECT_EQ(matches[1].entry, 2);
    EXPECT_TRUE(SearchSongs(StringListItems(), QString()).empty());
}

// The search looks at a name as it is shown, with U+FFFD for a byte that is not UTF-8;
// each result stays its own entry, also among names that show alike.
TEST(SongMatchTest, NamesThatAreNotUtf8AreSearchedAsShown)
{
    const StringListItems songs({FileNameText("caf\xE9 song.mp3"), FileNameText("a\xE9.mp3"),
                                 FileNameText("a\xE8.mp3"), QStringLiteral("a\uFFFD.mp3")});
    const std::vector<SongMatch> song = SearchSongs(songs, QStringLiteral("SONG"));
    ASSERT_EQ(song.size(), 1u);
    EXPECT_EQ(song[0].display, FileNameText("caf\xE9 SONG.mp3"));

    const std::vector<SongMatch> alike = SearchSongs(songs, QStringLiteral("A\uFFFD."));
    ASSERT_EQ(alike.size(), 3u);
    // The display text keeps the entry's own bytes; only the letters change case.
    const QString displays[] = {FileNameText("A\xE9.mp3"), FileNameText("A\xE8.mp3"),
                                QStringLiteral("A\uFFFD.mp3")};
    for (std::size_t i = 0; i < alike.size(); ++i) {
        // Entry 0 has a space after its U+FFFD where the text wants a dot, so the three results
        // are entries 1 to 3.
        EXPECT_EQ(alike[i].entry, static_cast<int>(i) + 1);
        EXPECT_EQ(alike[i].display, displays[i]);
    }
}

TEST(SongMatchTest, LettersBeyondAsciiKeepTheirPlaces)
{
    // A full lower-casing turns "İ" into two characters and would shift the match by one.
    struct Case {
        const char* name;
        const char* text;
        const char* display;
    };
    // "ß" stays as it is, since its full upper case "SS" would make the name one character longer.
    const Case cases[] = {
        {"İzmir Night.mp3", "night", "İzmir NIGHT.mp3"},
        {"Été d'or.mp3", "ÉTÉ", "ÉTÉ d'or.mp3"},
        {"été d'or.mp3", "Été", "ÉTÉ d'or.mp3"},
        {"Straße.mp3", "straße", "STRAßE.mp3"},
    };
    for (const Case& c : cases) {
        const std::optional<QString> display =
            SearchDisplayText(QString::fromUtf8(c.name), QString::fromUtf8(c.text));
        ASSERT_TRUE(display.has_value()) << c.name;
        EXPECT_EQ(*display, QString::fromUtf8(c.display)) << c.name;
        // The display text may differ from the name in case only.
        EXPECT_EQ(display->compare(QString::fromUtf8(c.name), Qt::CaseInsensitive), 0) << c.name;
    }
}

} // namespace
} // namespace zel
