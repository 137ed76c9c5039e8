/*
 * Works out the paths of the program's data from the environment on each call and caches nothing,
 * so a changed variable counts from the next call. The file paths all build on DataFolder.
 */
#include "base/datapaths.h"

#include <QDir>
#include <QtGlobal>

namespace zel {

namespace {

// An unset, empty or relative XDG variable is ignored, as the base directory rules say.
QString AbsoluteEnv(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty() || !QDir::isAbsolutePath(value))
        return QString();
    return value;
}

QString WithoutTrailingSlash(QString path)
{
    // Stops at one character, so that the root "/" does not become an empty path.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

QString DataFolder()
{
    const QString home = qEnvironmentVariable("ZELMP3_HOME");
    // Unlike XDG_CONFIG_HOME, this variable is taken even when it holds a relative path.
    if (!home.isEmpty())
        return WithoutTrailingSlash(home);
    QString config = AbsoluteEnv("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return WithoutTrailingSlash(config) + QStringLiteral("/ZEL Mp3");
}

QString SettingsFolder()
{
    return DataFolder() + QStringLiteral("/Setting Files");
}

QString SettingsFile()
{
    return SettingsFolder() + QStringLiteral("/Settings.Zel");
}

QString PlayListFile()
{
    return SettingsFolder() + QStringLiteral("/PlayList.zel");
}

QString PlayTimesFile()
{
    return SettingsFolder() + QStringLiteral("/PlayTimes.zel");
}

} // namespace zel
