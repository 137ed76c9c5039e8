// The ID3v2 tag over arbitrary bytes: parsing never reads out of bounds, and a tag the
// writers may change (one read with certainty) renders to a tag that parses again exactly, fills
// its old place when it fits, and is in step with the fields it was given.

#include "fuzzfile.h"

#include "metadata/id3v2tag.h"

#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::optional<zel::Id3v2Tag> tag = zel::Id3v2Tag::Parse(bytes);
    if (!tag)
        return 0;
    tag->Fields();
    // Only a tag read with certainty is ever written again.
    if (!tag->Exact())
        return 0;
    const zel::Id3v2Update update{.Title = QStringLiteral("Fuzz \u00e9 Title"),
                                  .Artist = QString(),
                                  .Year = QStringLiteral("2001"),
                                  .Comment = QString::fromUtf8("\u2603"),
                                  .Genre = 17};
    tag->Apply(update);
    const QByteArray rendered = tag->Render(bytes.size(), 64);
    std::optional<zel::Id3v2Tag> again = zel::Id3v2Tag::Parse(rendered);
    FUZZ_CHECK(again.has_value() && again->Exact());
    FUZZ_CHECK(again->MajorVersion() == tag->MajorVersion());
    FUZZ_CHECK(!again->Apply(update));
    FUZZ_CHECK(again->Render(rendered.size(), 64) == rendered);
    const zel::Id3v2Fields fields = again->Fields();
    // A frame of spaces reads as no artist in ID3v1 already, and stays.
    FUZZ_CHECK(fields.Artist.trimmed().isEmpty());
    FUZZ_CHECK(zel::GenreNumberOfName(fields.Genre) == 17);
    return 0;
}
