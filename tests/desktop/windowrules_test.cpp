/*
 * Checks three small rules by plain calls, with no window made: a count's text, the frame after a
 * given one, and a stored text read as an option's value.
 */
#include "desktop/windowrules.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(WindowRulesTest, Mp3CountText)
{
    EXPECT_EQ(Mp3CountText(0), QStringLiteral("0 Mp3s"));
    EXPECT_EQ(Mp3CountText(3), QStringLiteral("3 Mp3s"));
    EXPECT_EQ(Mp3CountText(100000), QStringLiteral("100000 Mp3s"));
}

TEST(WindowRulesTest, ChooserFramesCycleThroughThree)
{
    std::int16_t frame = 0;
    // Seven ticks from frame 0 cross the step from 2 back to 0 twice.
    std::vector<int> shown;
    for (int tick = 0; tick < 7; ++tick) {
        frame = NextChooserFrame(frame);
        shown.push_back(frame);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 0, 1, 2, 0, 1}));
}

TEST(WindowRulesTest, StoredOptionValues)
{
    struct Case {
        const char* stored;
        std::optional<int> value;
    };
    // Halves go to the even neighbour, so 0.5 gives 0 while 1.5 and 2.5 both give 2. The range
    // holds for the rounded number: 2.5 passes as 2, but 2.6 becomes 3 and is refused.
    const Case cases[] = {
        {"0", 0},
        {"1", 1},
        {"2", 2},
        {" 1 ", 1},
        {"1.0", 1},
        {"0.5", 0},
        {"1.5", 2},
        {"2.5", 2},
        {"", std::nullopt},
        {"x", std::nullopt},
        {"1x", std::nullopt},
        {"3", std::nullopt},
        {"2.6", std::nullopt},
        {"-1", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OptionBoxValue(QString::fromLatin1(c.stored)), c.value) << '"' << c.stored << '"';
    EXPECT_FALSE(OptionIsOn(0));
    EXPECT_TRUE(OptionIsOn(1));
    EXPECT_TRUE(OptionIsOn(2)); // greyed counts as on
}

} // namespace
} // namespace zel
