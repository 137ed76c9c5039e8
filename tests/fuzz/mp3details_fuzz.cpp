// GetMp3Details over arbitrary file contents: never out of bounds, never a failure other
// than the ones it reports, and the texts it fills agree with each other.

#include "fuzzfile.h"

#include "base/helpers.h"
#include "metadata/mp3details.h"

#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static zel::fuzz::MemoryFile file;
    file.Fill(data, size);

    zel::Mp3Details details;
    std::optional<zel::Error> failure;
    int failures = 0;
    zel::GetMp3Details(file.Path(), details, [&](const zel::Error& error) {
        failure = error;
        ++failures;
    });
    FUZZ_CHECK(failures <= 1);
    if (failure) {
        // A failure ends the reading: the size is the last text and stays empty.
        FUZZ_CHECK(details.SizeText.isEmpty());
        FUZZ_CHECK(failure->Number() != 0 && !failure->Description().isEmpty());
        return 0;
    }
    FUZZ_CHECK(details.SizeText == QString::number(size) + QStringLiteral(" bytes"));
    // An MPEG frame fills every text; a WAV or WMA file those its headers give.
    const bool frame = !details.VersionText.isEmpty();
    const bool audio = !details.LengthText.isEmpty();
    FUZZ_CHECK(!frame || audio);
    for (const QString* text : {&details.CopyrightText, &details.CrcText, &details.EmphasisText,
                                &details.LayerText, &details.OriginalText})
        FUZZ_CHECK(text->isEmpty() != frame);
    for (const QString* text : {&details.BitRateText, &details.FrequencyText})
        FUZZ_CHECK(text->isEmpty() != audio);
    FUZZ_CHECK(!frame || !details.ModeText.isEmpty());
    if (audio) {
        FUZZ_CHECK(details.LengthText.endsWith(QStringLiteral(" seconds")));
        FUZZ_CHECK(zel::LeadingNumber(details.LengthText) >= 0);
        FUZZ_CHECK(details.BitRateText.contains(QStringLiteral("Kbit")));
        FUZZ_CHECK(details.FrequencyText.endsWith(QStringLiteral(" Hz")));
    }
    return 0;
}
