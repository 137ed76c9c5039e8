#include "playlist/liststore.h"

#include "platform/datapaths.h"
#include "platform/dirsearch.h"
#include "platform/events.h"
#include "platform/helpers.h"
#include "platform/replacefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zel {

void LoadListFile(const QString& path, ListItems& list)
{
    QByteArray bytes;
    {
        QFile in(path);
        if (!IsOrdinaryFile(path) || !in.open(QIODevice::ReadOnly))
            return;
        bytes = in.readAll();
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        else if (end > start && bytes[end - 1] == '\r')
            --end;
        const QString line = QString::fromUtf8(bytes.constData() + start, end - start);
        DoEvents();
        list.AddItem(line);
        start = next;
    }
}

void SaveListFile(const QString& path, const ListItems& list)
{
    QByteArray bytes;
    const int count = list.ListCount();
    for (int i = 0; i < count; ++i) {
        bytes += list.List(i).toUtf8();
        bytes += "\r\n";
    }
    ReplaceFile(path, bytes);
}

bool FitsOnOneLine(const QString& text)
{
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

void EnsureFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return;
    QDir().mkdir(path);
}

void PrepareSettingsFolder()
{
    if (FileExists(SettingsFolder() + QLatin1Char('/')))
        return;
    // The data folder's parent (the user's config folder) may be missing on a new
    // account, where a drive root always exists: make it, private as the base
    // directory rules ask.
    const QString parent = QFileInfo(DataFolder()).absolutePath();
    if (!QFileInfo(parent).isDir() && QDir().mkpath(parent))
        QFile::setPermissions(parent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EnsureFolder(DataFolder());
    EnsureFolder(SettingsFolder());
}

void CreateMissingListFiles()
{
    for (const QString& path : {PlayListFile(), PlayTimesFile()}) {
        if (FileExists(path))
            continue;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.close();
    }
}

} // namespace zel
