#pragma once

#include <QString>

namespace zel {

// The folder a start with no stored music folder shows: the working folder when it holds
// songs (started from a terminal in a music folder), else the desktop's Music folder when
// that does (started from the menu, whose working folder is the home folder), else the
// working folder. `songPatterns` are the song list's, as "*.mp3;*.wav".
QString FirstStartFolder(const QString& workingFolder, const QString& musicFolder,
                         const QString& songPatterns);

// The desktop's Music folder (XDG_MUSIC_DIR of the user's folder names, by default
// ~/Music); it may not exist.
QString DesktopMusicFolder();

} // namespace zel
