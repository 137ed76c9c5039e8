/*
 * Plain conversions for the windows' texts, animation and stored options, which keep no state
 * between calls.
 */
#include "desktop/windowrules.h"

#include <cmath>

namespace zel {

QString Mp3CountText(int count)
{
    return QString::number(count) + QStringLiteral(" Mp3s");
}

std::int16_t NextChooserFrame(std::int16_t frame)
{
    const int next = frame + 1;
    return static_cast<std::int16_t>(next >= 3 ? 0 : next);
}

std::optional<int> OptionBoxValue(const QString& stored)
{
    bool number = false;
    const double value = stored.trimmed().toDouble(&number);
    if (!number || !std::isfinite(value))
        return std::nullopt;
    // Rounding precedes the range test: "2.5" and "-0.5" give 2 and 0, while "2.6" becomes 3 and
    // is refused.
    const double whole = std::nearbyint(value); // the default rounding: halves to even
    if (whole < 0 || whole > 2)
        return std::nullopt;
    return static_cast<int>(whole);
}

} // namespace zel
