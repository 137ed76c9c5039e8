#include "playlist/liststore.h"

#include "base/datapaths.h"
#include "base/dirsearch.h"
#include "base/events.h"
#include "base/filenames.h"
#include "base/helpers.h"
#include "base/posixfile.h"
#include "base/replacefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zel {

namespace {

constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";

QByteArray ListFileBytes(const ListItems& list)
{
    QByteArray bytes;
    const int count = list.ListCount();
    // The load drops one mark at the start of the file: a first name that begins with
    // U+FEFF keeps it behind a mark of the file's own.
    if (count > 0 && list.List(0).startsWith(QChar(0xFEFF)))
        bytes += ByteOrderMark;
    // A song's name goes in by its bytes: UTF-8 for every name that is valid UTF-8, as
    // ever, and the name's own bytes where it is not, which the load gives back.
    for (int i = 0; i < count; ++i) {
        bytes += FileNameBytes(list.List(i));
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace

void LoadListFile(const QString& path, ListItems& list)
{
    if (!IsOrdinaryFile(path))
        return;
    std::optional<QByteArray> read = posix::ReadRegularFile(path);
    if (!read)
        return;
    QByteArray bytes = std::move(*read);
    if (bytes.startsWith(ByteOrderMark))
        bytes.remove(0, 3);
    // Each line as a file name reads (FileNameText): bytes that are not UTF-8 stay the
    // name's own, and a byte order mark at the start of a line stays part of the name.
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        else if (end > start && bytes[end - 1] == '\r')
            --end;
        const QString line = FileNameText(QByteArrayView(bytes.constData() + start, end - start));
        DoEvents();
        list.AddItem(line);
        start = next;
    }
}

void SaveListFile(const QString& path, const ListItems& list)
{
    ReplaceFile(path, ListFileBytes(list));
}

void SavePlayList(const ListItems& names, const ListItems& times)
{
    ReplaceFiles({{PlayListFile(), ListFileBytes(names)}, {PlayTimesFile(), ListFileBytes(times)}});
}

void LoadPlayList(ListItems& names, ListItems& times)
{
    FinishReplacing(SettingsFolder());
    LoadListFile(PlayListFile(), names);
    LoadListFile(PlayTimesFile(), times);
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
