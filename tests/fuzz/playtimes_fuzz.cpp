// The play-list's times file over arbitrary contents, as the play-list window totals it:
// every entry that counts as a play time reads back from the text FormatPlayTime gives
// for it, and the total never wraps.

#include "fuzzfile.h"

#include "base/helpers.h"
#include "playlist/liststore.h"
#include "playlist/playtimes.h"

#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static zel::fuzz::MemoryFile file;
    file.Fill(data, size);

    zel::StringListItems times;
    zel::LoadListFile(file.Path(), times);

    std::int64_t sum = 0;
    for (const QString& entry : times.Items()) {
        if (entry.isEmpty())
            break;
        const std::optional<std::int32_t> seconds = zel::PlayTimeSeconds(entry);
        if (!seconds)
            continue;
        FUZZ_CHECK(*seconds >= 0);
        FUZZ_CHECK(zel::PlayTimeSeconds(zel::FormatPlayTime(*seconds)) == *seconds);
        sum += *seconds;
    }
    const std::int64_t most = std::numeric_limits<std::int32_t>::max();
    FUZZ_CHECK(zel::AddPlayTimes(0, times) == std::min(sum, most));
    // A total that is near the top already stops there.
    FUZZ_CHECK(zel::AddPlayTimes(std::numeric_limits<std::int32_t>::max(), times) == most);
    return 0;
}
