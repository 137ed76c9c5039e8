/*
 * Shows the way from the root to the current folder, and that folder's children, as lines of a
 * list, with folders_ holding the full path of each line at the same index. A double-click or
 * Return goes through Open to SetPath, which checks the folder, stores it in path_ and has Fill
 * rebuild both lists.
 */
#include "platform/dirlistbox.h"

#include "platform/error.h"
#include "platform/vkeys.h"

#include <QDir>
#include <QFileInfo>

namespace zel {

namespace {

QString CleanFolder(const QString& path)
{
    QString clean = QDir::cleanPath(QDir(path).absolutePath());
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    return clean;
}

QString Indent(int depth)
{
    return QString(depth * 2, QLatin1Char(' '));
}

} // namespace

DirListBox::DirListBox(QWidget* parent)
    : ListBox(parent)
    , path_(CleanFolder(QDir::currentPath()))
{
    Fill();
    connect(this, &ListBox::DblClick, this, [this] { Open(ListIndex()); });
    connect(this, &ListBox::KeyDown, this, [this](int key, int) {
        if (key == VKey::Return)
            Open(ListIndex());
    });
}

void DirListBox::SetPath(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString folder = CleanFolder(path);
    if (!QFileInfo(folder).isDir())
        throw Error(ErrorNumber::PathNotFound, QStringLiteral("DirListBox"),
                    QStringLiteral("Path not found: ") + folder);
    // Compared before path_ is overwritten; Change goes out after Fill, so its handlers find the
    // new folder already listed.
    const bool changed = folder != path_;
    path_ = folder;
    Fill();
    if (changed)
        emit Change();
}

QString DirListBox::FolderAt(int index) const
{
    return index >= 0 && index < folders_.size() ? folders_[index] : QString();
}

void DirListBox::Open(int index)
{
    const QString folder = FolderAt(index);
    if (folder.isEmpty() || folder == path_)
        return;
    try {
        SetPath(folder);
    } catch (const Error&) {
        // SetPath throws before it touches path_, so this lists the old folder again.
        Fill(); // the folder went since it was listed
    }
}

void DirListBox::Fill()
{
    QStringList lines;
    folders_.clear();
    // The way down from the root.
    QStringList parts = path_.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    lines << QStringLiteral("/");
    folders_ << QStringLiteral("/");
    QString folder;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        folder += QLatin1Char('/') + parts[i];
        lines << Indent(static_cast<int>(i + 1)) + parts[i];
        folders_ << folder;
    }
    // Taken before the children are added, so it is the line of path_ itself: 2 for "/home/music",
    // after "/" and "/home".
    const int current = static_cast<int>(folders_.size()) - 1;
    const QString inner = Indent(static_cast<int>(parts.size() + 1));
    const QStringList children =
        QDir(path_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& child : children) {
        lines << inner + child;
        // The root is replaced by nothing, else its children would begin with "//".
        folders_ << (path_ == QStringLiteral("/") ? QString() : path_) + QLatin1Char('/') + child;
    }
    SetItems(lines);
    SetListIndex(current);
}

} // namespace zel
