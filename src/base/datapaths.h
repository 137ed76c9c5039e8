#pragma once

#include <QString>

namespace zel {

// The program's data folder: $ZELMP3_HOME when set, else "$XDG_CONFIG_HOME/ZEL Mp3",
// else "~/.config/ZEL Mp3". No trailing slash.
QString DataFolder();

// "Setting Files" inside the data folder, where the settings and play-list files live.
QString SettingsFolder();

QString SettingsFile();  // "Settings.Zel"
QString PlayListFile();  // "PlayList.zel": the play-list's names
QString PlayTimesFile(); // "PlayTimes.zel": the play-list's times

// The only section of the settings file.
inline constexpr char SettingsSection[] = "VorbyMp3";

} // namespace zel
