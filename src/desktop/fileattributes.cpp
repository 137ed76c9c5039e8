/*
 * Turns a path's stat result into a display word, following links; the mode bits decide, so
 * another user's write permission still gives "Normal".
 */
#include "desktop/fileattributes.h"

#include "base/filenames.h"

#include <sys/stat.h>

namespace zel {

QString FileAttributeText(const QString& path)
{
    struct stat st {};
    if (::stat(FileNameBytes(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QStringLiteral("Normal");
    const bool writable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return writable ? QStringLiteral("Normal") : QStringLiteral("Read Only");
}

} // namespace zel
