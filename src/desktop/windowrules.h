#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace zel {

// The folder chooser's count of a folder's ".mp3" files: "12 Mp3s".
QString Mp3CountText(int count);

// The animation frame that follows `frame` among the chooser's three: 0, 1, 2, 0, ...
std::int16_t NextChooserFrame(std::int16_t frame);

// An option check box's value as the settings file stores it: a whole number from 0 to 2,
// with spaces around allowed and a fraction rounded (halves to even). Empty text, text
// that is no number and numbers outside 0 to 2 give no value: the box stays clear.
std::optional<int> OptionBoxValue(const QString& stored);

// Whether an option check box's value counts as on: every value other than 0, greyed
// included.
inline bool OptionIsOn(int value)
{
    return value != 0;
}

} // namespace zel
