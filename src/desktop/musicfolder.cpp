#include "desktop/musicfolder.h"

#include "base/dirsearch.h"

#include <QStandardPaths>

namespace zel {

namespace {

bool HoldsSongs(const QString& folder, const QStringList& patterns)
{
    // One song is enough: a large folder is not read to its end.
    return !folder.isEmpty() && !FindOrdinaryFiles(folder, patterns, 1).names.isEmpty();
}

} // namespace

QString FirstStartFolder(const QString& workingFolder, const QString& musicFolder,
                         const QString& songPatterns)
{
    const QStringList patterns = SplitPatterns(songPatterns);
    if (!HoldsSongs(workingFolder, patterns) && HoldsSongs(musicFolder, patterns))
        return musicFolder;
    return workingFolder;
}

QString DesktopMusicFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
}

} // namespace zel
