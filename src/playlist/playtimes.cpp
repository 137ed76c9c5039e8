/*
 * Reads play-time text into seconds, adds seconds to a running total and builds the status text
 * around such a total. PlayTimeSeconds chooses a layout by the text's length, hands each field to
 * Digits and lets Combine join them; an empty result from a field becomes an empty result for the
 * whole text. The sums are worked out in a wider type and brought into the 32-bit range before
 * they are narrowed, so a long list cannot wrap.
 */
#include "playlist/playtimes.h"

#include "base/helpers.h"

#include <cmath>
#include <limits>

namespace zel {

namespace {

// Kept in 64 bits so that it compares with the wide sums directly; std::min needs both arguments
// of one type.
constexpr std::int64_t MaxTotal = std::numeric_limits<std::int32_t>::max();

// QChar::isDigit would also accept the digits of other scripts, for which subtracting '0' in
// Digits gives no digit value.
bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The value of a run of ASCII digits; nothing when the run is empty, holds anything else
// or passes the 32-bit range.
std::optional<std::int64_t> Digits(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    std::int64_t value = 0;
    for (QChar c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // Tested after every digit, so value is at most 2147483647 before the next multiplication
        // and the 64-bit product cannot overflow, however long the run.
        if (value > MaxTotal)
            return std::nullopt;
    }
    return value;
}

std::optional<std::int32_t> Combine(std::optional<std::int64_t> hours,
                                    std::optional<std::int64_t> minutes,
                                    std::optional<std::int64_t> seconds)
{
    if (!hours || !minutes || !seconds)
        return std::nullopt;
    // 1:02:03 gives 3600 + 120 + 3 = 3723. Minutes and seconds above 59 are not refused: 0:75
    // counts as 75.
    const std::int64_t total = *hours * 3600 + *minutes * 60 + *seconds;
    if (total > MaxTotal)
        return std::nullopt;
    return static_cast<std::int32_t>(total);
}

} // namespace

std::optional<std::int32_t> PlayTimeSeconds(QStringView text)
{
    const qsizetype size = text.size();
    const QChar colon = QLatin1Char(':');
    if (size == 4 && text[1] == colon)
        return Combine(0, Digits(text.left(1)), Digits(text.right(2)));
    if (size == 5 && text[2] == colon)
        return Combine(0, Digits(text.left(2)), Digits(text.right(2)));
    if (size >= 7) {
        // h:mm:ss: the hours run up to the first colon, two digits of minutes follow it,
        // then a colon and the last two digits.
        const qsizetype first = text.indexOf(colon);
        // In 12:34:56 first is 2 and the size 8. A missing colon (-1) or a leading one fails the
        // first test, and the size test must precede text[first + 3], which it keeps in range.
        if (first < 1 || first + 6 != size || text[first + 3] != colon)
            return std::nullopt;
        return Combine(Digits(text.left(first)), Digits(text.mid(first + 1, 2)),
                       Digits(text.right(2)));
    }
    return std::nullopt;
}

std::int32_t AddPlayTimes(std::int32_t total, const ListItems& times)
{
    std::int64_t sum = total;
    const int count = times.ListCount();
    for (int i = 0; i < count; ++i) {
        const QString entry = times.List(i);
        if (entry.isEmpty())
            break;
        if (const auto seconds = PlayTimeSeconds(entry))
            sum = std::min(sum + *seconds, MaxTotal);
    }
    return static_cast<std::int32_t>(sum);
}

std::int32_t AddSongLength(std::int32_t total, double seconds)
{
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(seconds))
        return total;
    // In the default rounding mode a half goes to the even number: 10 + 2.5 becomes 12. Infinities
    // are caught by the limits below.
    const double sum = std::nearbyint(static_cast<double>(total) + seconds);
    if (sum >= static_cast<double>(MaxTotal))
        return std::numeric_limits<std::int32_t>::max();
    if (sum <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

QString PlayListStatus(int entries, std::int32_t seconds)
{
    return QStringLiteral("[ ") + QString::number(entries) + QStringLiteral(" .::. Songs .::. ") +
           FormatPlayTime(seconds) + QStringLiteral(" .::. Play Time ] ");
}

} // namespace zel
