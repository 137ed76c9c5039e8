// The name rules over arbitrary UTF-16 text, lone surrogates included: no rule changes the
// length but the ampersand's spacing, and the two passes the callers run are final.

#include "fuzzfile.h"

#include "tools/namerules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(size / 2));

    const QString capitalised = zel::CapitaliseWords(text);
    FUZZ_CHECK(capitalised.size() == text.size());
    FUZZ_CHECK(zel::CapitaliseWords(capitalised) == capitalised);
    FUZZ_CHECK(zel::UnderscoresToSpaces(text).size() == text.size());
    FUZZ_CHECK(zel::TildesToDashes(text).size() == text.size());
    FUZZ_CHECK(!zel::UnderscoresToSpaces(text).contains(QLatin1Char('_')));

    const QString once = zel::CleanSongName(text);
    FUZZ_CHECK(once.size() == text.size() || once.size() == text.size() + 2);
    const QString twice = zel::CleanSongName(once);
    FUZZ_CHECK(twice.size() == once.size());
    FUZZ_CHECK(zel::CleanSongName(twice) == twice);
    return 0;
}
