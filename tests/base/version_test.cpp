/*
 * Checks that a project version text and a revision number become the expected version line.
 */
#include "base/version.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(VersionTest, NumbersAreReadInDecimalAndWrittenWithoutLeadingZeros)
{
    struct Case {
        const char* project;
        int revision;
        const char* line;
    };
    // Read as octal, 08 would fail and 010 would give 8, not 10. A missing minor number becomes 0;
    // a third number is dropped.
    const Case cases[] = {
        {"2.4", 52, "Version 2.4 Build [52]"}, {"2.04", 52, "Version 2.4 Build [52]"},
        {"2.08", 7, "Version 2.8 Build [7]"},  {"02.010", 0, "Version 2.10 Build [0]"},
        {"1.0", 31, "Version 1.0 Build [31]"}, {"3", 1, "Version 3.0 Build [1]"},
        {"1.2.3", 9, "Version 1.2 Build [9]"},
    };
    for (const Case& c : cases) {
        const VersionNumbers v = VersionFromText(QString::fromLatin1(c.project));
        EXPECT_EQ(VersionLine(v.major, v.minor, c.revision), QString::fromLatin1(c.line))
            << c.project;
    }
}

} // namespace
} // namespace zel
