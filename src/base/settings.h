#pragma once

#include <QString>

#include <utility>
#include <vector>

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

// Several keys (key, value) of one section stored as WriteSetting stores each, in one
// replacement of the file: a crash leaves all of them old or all of them new. A key or
// value with a line break is left out; the others are written.
void WriteSettings(const QString& section, const std::vector<std::pair<QString, QString>>& values,
                   const QString& file);

// The longest value ReadSetting returns.
inline constexpr int SettingReadLimit = 749;

} // namespace zel
