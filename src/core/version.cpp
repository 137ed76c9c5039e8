/*
 * Turns the ZELMP3_ macros, fixed when the program is compiled, into the version numbers, the
 * version text made from them and the desktop id.
 */
#include "core/version.h"

namespace zel {

int VersionMajor()
{
    return ZELMP3_VERSION_MAJOR;
}

int VersionMinor()
{
    return ZELMP3_VERSION_MINOR;
}

int VersionRevision()
{
    return ZELMP3_BUILD_NUMBER;
}

QString VersionText(int major, int minor, int revision)
{
    return QStringLiteral("%1.%2 Build [%3]").arg(major).arg(minor).arg(revision);
}

QString VersionText()
{
    return VersionText(VersionMajor(), VersionMinor(), VersionRevision());
}

QString DesktopId()
{
    return QStringLiteral(ZELMP3_DESKTOP_ID);
}

} // namespace zel
