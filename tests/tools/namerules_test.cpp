/*
 * Checks the song name rules against tables of exact results: the whole clean-up, capitalisation
 * alone and the single character swaps. The tables also pin down results that look odd, so a
 * change to a rule shows up here even where the new result reads better.
 */
#include "tools/namerules.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

// Cleaning twice may differ from cleaning once: "&x" gives " & x", and only the next pass, finding
// a space before the x, gives " & X". twoPasses is the result of cleaning the first result again.
struct CleanCase {
    const char* input;
    const char* onePass;
    const char* twoPasses;
};

TEST(CleanSongNameTest, WorkedExamples)
{
    const CleanCase cases[] = {
        {"my_first_song.MP3", "My First Song.mp3", "My First Song.mp3"},
        {"rock&roll night.mp3", "Rock & roll Night.mp3", "Rock & Roll Night.mp3"},
        {"tales of the river (live at home).mp3", "Tales of The River (Live At Home).mp3",
         "Tales of The River (Live At Home).mp3"},
        {"songs of andes and seas.mp3", "Songs of andes and Seas.mp3",
         "Songs of andes and Seas.mp3"},
        {"night~day (1999 mix).mp3", "Night-day (1999 Mix).mp3", "Night-day (1999 Mix).mp3"},
        {"sun & moon&stars.mp3", "Sun & Moon&stars.mp3", "Sun & Moon&stars.mp3"},
        {"THE END OF.mp3", "The End Of.mp3", "The End Of.mp3"},
        {"&x", " & x", " & X"},
        {"a & b&c", "A & B&c", "A & B&c"},
        {"", "", ""},
    };
    for (const CleanCase& c : cases) {
        const QString once = CleanSongName(QString::fromUtf8(c.input));
        EXPECT_EQ(once, QString::fromUtf8(c.onePass)) << c.input;
        EXPECT_EQ(CleanSongName(once), QString::fromUtf8(c.twoPasses)) << c.input;
    }
}

TEST(CapitaliseWordsTest, WordStarts)
{
    struct Case {
        const char* input;
        const char* output;
    };
    // "andes" stays lower-case inside a name, so the exception for "and" goes by a word's first
    // letters. "of" is raised at the start, or when a dot or bracket follows it. A dash or tab
    // starts no word.
    const Case cases[] = {
        {"", ""},
        {"   ", "   "},
        {"new song ", "New Song "},
        {"  two  words", "  Two  Words"},
        {"mix (", "Mix ("},
        {"mix (2)", "Mix (2)"},
        {"mix ( a", "Mix ( A"},
        {"x (and y", "X (And Y"},
        {"and then", "And Then"},
        {"of course", "Of Course"},
        {"war of.mp3", "War Of.mp3"},
        {"war of)", "War Of)"},
        {"andante and andes", "Andante and andes"},
        {"ÉTÉ NUIT", "été Nuit"},
        {"hip-hop", "Hip-hop"},
        {"TRACK.MP3", "Track.mp3"},
        {"tab\tword", "Tab\tword"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CapitaliseWords(QString::fromUtf8(c.input)), QString::fromUtf8(c.output))
            << c.input;
}

TEST(NameRulesTest, SingleCharacterSwaps)
{
    EXPECT_EQ(UnderscoresToSpaces(QStringLiteral("a_b__c")), QStringLiteral("a b  c"));
    EXPECT_EQ(TildesToDashes(QStringLiteral("a~b~")), QStringLiteral("a-b-"));
    // The spaces are added without regard to one already there, hence two before the ampersand;
    // the next case shows that only the first ampersand is treated.
    EXPECT_EQ(SpaceAmpersand(QStringLiteral("a &b")), QStringLiteral("a  & b"));
    EXPECT_EQ(SpaceAmpersand(QStringLiteral("a&b&c")), QStringLiteral("a & b&c"));
    EXPECT_EQ(SpaceAmpersand(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(CapitaliseWordsTest, LengthNeverChanges)
{
    // Letters whose full lower-case form is longer must keep one character each.
    const QString input = QStringLiteral("İSTANBUL ΣΟΦΙΑ 𐐀X");
    // size() counts UTF-16 units, so "𐐀" counts as two and has to stay two.
    EXPECT_EQ(CapitaliseWords(input).size(), input.size());
}

} // namespace
} // namespace zel
