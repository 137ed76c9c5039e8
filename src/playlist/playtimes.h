#pragma once

#include "base/listitems.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace zel {

// The seconds of a play time as FormatPlayTime writes it: "m:ss" (four characters),
// "mm:ss" (five) or "h:mm:ss" (seven or more, the hours being every digit before the
// first colon). Any other text, or one whose value passes the 32-bit range, is no play
// time.
std::optional<std::int32_t> PlayTimeSeconds(QStringView text);

// The play-list's total after ReCalcPlayTime: `total` plus the play times of `times` from
// its first entry up to, not including, the first empty one. Entries that are no play
// time add nothing. The sum stops at the largest 32-bit count rather than wrapping.
std::int32_t AddPlayTimes(std::int32_t total, const ListItems& times);

// The total after a song of `seconds` is added: the sum taken to the nearest whole
// second, within the 32-bit range.
std::int32_t AddSongLength(std::int32_t total, double seconds);

// The status line of a play-list that is not empty: "[ 4 .::. Songs .::. 15:02 .::. Play
// Time ] ", with one space at the end.
QString PlayListStatus(int entries, std::int32_t seconds);

} // namespace zel
