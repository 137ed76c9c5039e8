#pragma once

#include <QString>

namespace zel {

// Reads a value of an INI-style profile file. Section and key are found whatever their
// letter case; "" when the file, the section or the key is missing. A value longer than
// 749 characters comes back cut to its first 749.
QString ReadSetting(const QString& section, const QString& key, const QString& file);

// Stores a value under an upper-cased key, replacing an existing value in place or adding
// the key at the end of its section (and the section at the end of the file). The file
// is replaced in one step, so a crash never leaves half of it. Nothing is reported: a
// write that cannot be done (no folder, no rights, a line break in the section, key or
// value) leaves the file as it was. No folder is ever created.
void WriteSetting(const QString& section, const QString& key, const QString& value,
                  const QString& file);

// The longest value ReadSetting returns.
inline constexpr int SettingReadLimit = 749;

} // namespace zel
