#include "base/version.h"

#include <QStringList>

namespace zel {

VersionNumbers VersionFromText(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    const auto part = [&](int i) { return i < parts.size() ? parts[i].toInt(nullptr, 10) : 0; };
    return {part(0), part(1)};
}

// The project's version comes as text: numbers written with a leading zero ("2.08")
// would read as octal, or not compile, if they were pasted in as literals.
int VersionMajor()
{
    return VersionFromText(QStringLiteral(ZELMP3_VERSION_TEXT)).major;
}

int VersionMinor()
{
    return VersionFromText(QStringLiteral(ZELMP3_VERSION_TEXT)).minor;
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

QString VersionLine(int major, int minor, int revision)
{
    return QStringLiteral("Version ") + VersionText(major, minor, revision);
}

QString VersionLine()
{
    return VersionLine(VersionMajor(), VersionMinor(), VersionRevision());
}

} // namespace zel
