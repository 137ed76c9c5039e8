/*
 * Lets the user pick a folder through a drive list and a tree of one folder, the folders above it
 * and its subfolders. DirListBox::SetPath reads the subfolders from disk, hands them to
 * FolderTreeModel and emits Change when the folder is a different one; a double click or Enter
 * comes back to it through Open. DriveListBox keeps its entries in the order of drives_, so one
 * index serves both, and sets fromCode_ while code changes the entries. The two boxes do not call
 * each other.
 */
#include "ui/controls/foldercontrols.h"

#include "base/dirsearch.h"
#include "base/error.h"
#include "base/filenames.h"
#include "ui/skins/skinlook.h"
#include "ui/skins/skins.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStorageInfo>

#include <algorithm>

#include <unistd.h>

namespace zel {

namespace {

// Whether `path` is `root` or lies below it.
bool LiesUnder(const QString& path, const QString& root)
{
    // The test below would look for a second slash right after the root's own, which "/home" does
    // not have.
    if (root == QStringLiteral("/"))
        return path.startsWith(QLatin1Char('/'));
    // The slash check keeps "/mnt/usb2" out of "/mnt/usb". A path that starts with the root
    // without being equal to it is longer, so at() stays in range.
    return path == root || (path.startsWith(root) && path.at(root.size()) == QLatin1Char('/'));
}

void SortNames(QStringList& names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        // Names that differ only in case fall back to an exact comparison, so "Music" and "music"
        // keep a fixed order.
        return order != 0 ? order < 0 : a < b;
    });
}

// Reads a folder's subfolders, sorted; raises the error a folder list gives.
QStringList ReadSubFolders(const QString& folder)
{
    DirSearch search = FindSubFolders(folder);
    if (search.missing)
        throw Error(ErrorNumber::PathNotFound, QStringLiteral("DirListBox"),
                    QStringLiteral("Path not found: ") + folder);
    if (search.failed)
        throw Error(ErrorNumber::PathFileAccess, QStringLiteral("DirListBox"),
                    QStringLiteral("Path/File access error: ") + folder);
    SortNames(search.names);
    return search.names;
}

} // namespace

// Numbers the nodes in one run, which each index carries as its internalId: first the chain from
// the root to the shown folder, then the subfolders. For "/home/music" with two subfolders the
// chain is 0, 1 and 2 and the subfolders are 3 and 4. The numbers change meaning with the folder,
// hence the full model reset.
void FolderTreeModel::SetFolders(const QString& folder, QStringList subFolders)
{
    beginResetModel();
    chain_ = QStringList{QStringLiteral("/")};
    chain_ += folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    subFolders_ = std::move(subFolders);
    endResetModel();
}

void FolderTreeModel::SetIcons(QIcon open, QIcon closed)
{
    open_ = std::move(open);
    closed_ = std::move(closed);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(0, 0));
}

QString FolderTreeModel::FolderAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return QString();
    const int node = static_cast<int>(index.internalId());
    // Node 0 takes no parts and gives "/"; node 2 of "/home/music" takes two and gives the whole
    // path.
    if (node < ChainSize())
        return QLatin1Char('/') + QStringList(chain_.mid(1, node)).join(QLatin1Char('/'));
    // Recurses once at most, since the shown folder is itself a chain node. The root already ends
    // in a slash and gets no second one.
    const QString shown = FolderAt(ShownIndex());
    const QString& name = subFolders_[node - ChainSize()];
    return shown == QStringLiteral("/") ? shown + name : shown + QLatin1Char('/') + name;
}

QModelIndex FolderTreeModel::ShownIndex() const
{
    return chain_.isEmpty() ? QModelIndex() : createIndex(0, 0, quintptr(ChainSize() - 1));
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // Also turns away children of a subfolder, which has no rows, so the code below meets only
    // chain nodes as parents.
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return QModelIndex();
    if (!parent.isValid())
        return createIndex(0, 0, quintptr(0));
    const int node = static_cast<int>(parent.internalId());
    if (node < ChainSize() - 1)
        return createIndex(0, 0, quintptr(node + 1));
    // Under "/home/music", row 1 becomes node 3 + 1 = 4.
    return createIndex(row, 0, quintptr(ChainSize() + row));
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    const int node = static_cast<int>(child.internalId());
    if (node == 0)
        return QModelIndex();
    // Every folder of the chain is the only entry under the one above it.
    const int parentNode = node < ChainSize() ? node - 1 : ChainSize() - 1;
    return createIndex(0, 0, quintptr(parentNode));
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return chain_.isEmpty() ? 0 : 1;
    if (parent.column() != 0)
        return 0;
    const int node = static_cast<int>(parent.internalId());
    if (node < ChainSize() - 1)
        return 1;
    if (node == ChainSize() - 1)
        return static_cast<int>(subFolders_.size());
    // A subfolder counts as empty until it is opened and becomes the end of the chain.
    return 0;
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int node = static_cast<int>(index.internalId());
    // Only the shown text goes through DisplayName; FolderAt builds paths from the names as
    // stored.
    if (role == Qt::DisplayRole)
        return DisplayName(node < ChainSize() ? chain_[node] : subFolders_[node - ChainSize()]);
    if (role == Qt::DecorationRole)
        return node < ChainSize() ? open_ : closed_;
    return QVariant();
}

DirListBox::DirListBox(QWidget* parent)
    : QTreeView(parent)
    , model_(this)
{
    setModel(&model_);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    // This stops the user's expanding and collapsing only; expandAll() in SetPath still works.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setIndentation(8);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    model_.SetIcons(FolderIcon(true), FolderIcon(false));
    // The form's folder list starts on the current folder; one that cannot be read
    // leaves the root, which can.
    for (const QString& start : {QDir::currentPath(), QStringLiteral("/")}) {
        try {
            SetPath(start);
            break;
        } catch (const Error&) {
            continue; // the next start
        }
    }
}

void DirListBox::SetPath(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString folder = AbsoluteFolderPath(path);
    // Read before anything changes: if this throws, the model and path_ still describe the
    // previous folder.
    QStringList subFolders = ReadSubFolders(folder);
    model_.SetFolders(folder, std::move(subFolders));
    // The model reset collapsed the tree.
    expandAll();
    const QModelIndex shown = model_.ShownIndex();
    setCurrentIndex(shown);
    scrollTo(shown);
    // Compared before path_ is overwritten, and emitted last, so a handler finds the new folder in
    // place. Setting the same folder again rereads it without a Change.
    const bool changed = folder != path_;
    path_ = folder;
    if (changed)
        emit Change();
}

// Goes up for a chain node and down for a subfolder, both by full path. An invalid index, as from
// Enter with no current entry, gives an empty path and does nothing.
void DirListBox::Open(const QModelIndex& index)
{
    const QString folder = model_.FolderAt(index);
    if (folder.isEmpty())
        return;
    try {
        SetPath(folder);
    } catch (const Error&) {
        // The folder went away or lost its rights since it was listed: show what is there
        // now, where that can still be read.
        Try([&] { SetPath(path_); });
    }
}

// Does not call the tree view's own handler. Other buttons are accepted too, so their double
// clicks do not travel on to the parent widget.
void DirListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    event->accept();
    if (index.isValid())
        Open(index);
}

void DirListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Open(currentIndex());
        event->accept();
        return;
    }
    // Arrow keys only move the current entry; the folder changes on Enter.
    QTreeView::keyPressEvent(event);
}

void DirListBox::ApplySkinLook(const QFont& font)
{
    setFont(font);
    ApplySkinStyle(*this); // the folders are always open: no arrows to open or close them
}

std::vector<Drive> ReadableDrives()
{
    std::vector<Drive> drives;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        // Brought to the same form as the paths DriveOf is given, since roots are compared as
        // text.
        const QString root = AbsoluteFolderPath(volume.rootPath());
        // Files mounted over files (a container's resolv.conf) are no drives.
        if (!QFileInfo(root).isDir() || ::access(FileNameBytes(root).constData(), R_OK | X_OK) != 0)
            continue;
        // Several volumes can be mounted on one folder; the first one reported keeps the entry and
        // its label.
        const bool listed = std::any_of(drives.begin(), drives.end(),
                                        [&](const Drive& drive) { return drive.root == root; });
        if (!listed)
            drives.push_back({root, volume.name()});
    }
    // Puts "/" first when it is listed, which makes it the entry SetDrives falls back on.
    std::sort(drives.begin(), drives.end(),
              [](const Drive& a, const Drive& b) { return a.root < b.root; });
    return drives;
}

QString DriveOf(const QString& path, const std::vector<Drive>& drives)
{
    QString best;
    for (const Drive& drive : drives) {
        // The deepest mount wins: "/mnt/usb/a" lies under both "/" and "/mnt/usb", and the longer
        // root is taken. With no match the result stays empty.
        if (LiesUnder(path, drive.root) && drive.root.size() > best.size())
            best = drive.root;
    }
    return best;
}

QString DriveFolder(const QString& root, const QString& currentFolder,
                    const std::vector<Drive>& drives)
{
    const QString current = AbsoluteFolderPath(currentFolder);
    // Choosing "/" while in "/mnt/usb/a" gives "/", because that folder belongs to the other
    // drive; choosing "/mnt/usb" keeps the folder.
    return DriveOf(current, drives) == root ? current : root;
}

DriveListBox::DriveListBox(QWidget* parent)
    : QComboBox(parent)
{
    // Qt sends activated even when the user picks the entry already chosen, so Change does not
    // prove a different drive.
    connect(this, &QComboBox::activated, this, [this] {
        if (!fromCode_)
            emit Change();
    });
    Refresh();
}

QString DriveListBox::EntryText(const zel::Drive& drive)
{
    if (drive.label.isEmpty() || drive.label == drive.root)
        return drive.root;
    return drive.root + QStringLiteral(" [") + drive.label + QLatin1Char(']');
}

// Empty when nothing is selected. Inside the class this name hides the struct, which is why the
// struct is written zel::Drive there.
QString DriveListBox::Drive() const
{
    const int index = currentIndex();
    return index >= 0 && index < static_cast<int>(drives_.size())
               ? drives_[static_cast<std::size_t>(index)].root
               : QString();
}

void DriveListBox::Select(int index)
{
    fromCode_ = true;
    setCurrentIndex(index);
    fromCode_ = false;
}

// An unlisted root throws before the selection moves. A listed one emits Change even if it was
// already selected, unlike ShowDriveOf, which stays silent.
void DriveListBox::SetDrive(const QString& root)
{
    const QString clean = root.isEmpty() ? root : AbsoluteFolderPath(root);
    const auto found = std::find_if(drives_.begin(), drives_.end(),
                                    [&](const zel::Drive& drive) { return drive.root == clean; });
    if (found == drives_.end())
        throw Error(68, QStringLiteral("DriveListBox"),
                    QStringLiteral("Device unavailable: ") + root);
    Select(static_cast<int>(found - drives_.begin()));
    emit Change();
}

void DriveListBox::ShowDriveOf(const QString& path)
{
    // An empty result matches no entry, so a path outside the listed drives leaves the selection
    // alone.
    const QString root = DriveOf(AbsoluteFolderPath(path), drives_);
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        if (drives_[i].root == root) {
            Select(static_cast<int>(i));
            return;
        }
    }
}

void DriveListBox::SetDrives(std::vector<zel::Drive> drives)
{
    // Must be read first, because Drive() looks the index up in the drives_ about to be replaced.
    const QString chosen = Drive();
    drives_ = std::move(drives);
    // Covers the whole rebuild, as clear() and the first addItem() move the current index by
    // themselves.
    fromCode_ = true;
    clear();
    // A chosen drive that is gone gives way to the first entry without a Change; an empty list
    // selects nothing.
    int keep = drives_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        addItem(EntryText(drives_[i]));
        if (drives_[i].root == chosen)
            keep = static_cast<int>(i);
    }
    setCurrentIndex(keep);
    fromCode_ = false;
}

void DriveListBox::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    if (!skinned_)
        return;
    // A style sheet's box has no arrow of its own without a picture file: draw one.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // In a box 100 wide and 20 high the tip is at (90.5, 12.5) and the upper corners at y = 7.5,
    // so the arrow is centred on y = 10.
    const QPointF tip(width() - 9.5, height() / 2.0 + 2.5);
    const QPointF points[] = {tip + QPointF(-4, -5), tip + QPointF(4, -5), tip};
    painter.setPen(Qt::NoPen);
    painter.setBrush(SkinColour::Text);
    painter.drawPolygon(points, 3);
}

void DriveListBox::showPopup()
{
    // Refreshed before the popup opens, not while it is showing.
    Refresh();
    QComboBox::showPopup();
}

void DriveListBox::ApplySkinLook(const QFont& font)
{
    setFont(font);
    // From here on paintEvent draws the arrow.
    skinned_ = true;
    ApplySkinStyle(*this);
}

} // namespace zel
