// What the name tools, the tag editor and the song search make of a file name, over
// arbitrary UTF-16 text (lone surrogates included, which stand for the bytes of a name
// that is not UTF-8): the proposals fail only with the error they promise and hold no
// such byte, and a search's display text is the name in another letter case.
//
// The input is split at its first U+0001: the file name before it, the search text after.

#include "fuzzfile.h"

#include "base/error.h"
#include "base/filenames.h"
#include "tools/nameproposal.h"
#include "tools/namerules.h"
#include "tools/songmatch.h"
#include "tools/tagproposal.h"

#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(size / 2));
    const qsizetype split = input.indexOf(QChar(1));
    const QString name = split < 0 ? input : input.left(split);
    const QString search = split < 0 ? QString() : input.mid(split + 1);

    // Spacing out one dash and one "&" is all that lengthens a name; what is proposed
    // holds no byte that is not UTF-8, so one Rename mends a name that has some.
    const QString proposal = zel::ProposeSongName(name);
    FUZZ_CHECK(proposal.size() <= name.size() + 4);
    FUZZ_CHECK(!zel::HasStrayBytes(proposal));

    try {
        if (const std::optional<QString> moved = zel::MoveTrackNumber(name))
            FUZZ_CHECK(moved->size() <= name.size());
    } catch (const zel::Error& error) {
        FUZZ_CHECK(error.Number() == zel::ErrorNumber::InvalidArgument);
    }

    try {
        const zel::ArtistTitle proposed = zel::ProposeArtistTitle(name);
        FUZZ_CHECK(proposed.Artist.size() + proposed.Title.size() <= name.size());
    } catch (const zel::Error& error) {
        FUZZ_CHECK(error.Number() == zel::ErrorNumber::InvalidArgument);
    }

    const std::optional<QString> display = zel::SearchDisplayText(name, search);
    if (search.isEmpty())
        FUZZ_CHECK(display == name);
    if (display) {
        FUZZ_CHECK(display->size() == name.size());
        FUZZ_CHECK(zel::UpperCaseKeepingLength(*display) == zel::UpperCaseKeepingLength(name));
        FUZZ_CHECK(
            zel::LowerCaseKeepingLength(*display).contains(zel::LowerCaseKeepingLength(search)));
    }
    return 0;
}
