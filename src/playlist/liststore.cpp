#include "playlist/liststore.h"

#include "platform/datapaths.h"
#include "platform/dirsearch.h"
#include "platform/events.h"
#include "platform/helpers.h"
#include "platform/posixfile.h"
#include "platform/replacefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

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
    for (int i = 0; i < count; ++i) {
        bytes += list.List(i).toUtf8();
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
    // QString::fromUtf8 would drop a byte order mark at the start of every line, so a name
    // that begins with U+FEFF would lose it at each load.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                    QStringDecoder::Flag::ConvertInitialBom);
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        else if (end > start && bytes[end - 1] == '\r')
            --end;
        const QString line = decode(QByteArrayView(bytes.constData() + start, end - start));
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
