#pragma once

#include <QAbstractItemModel>
#include <QComboBox>
#include <QIcon>
#include <QStringList>
#include <QTreeView>

#include <vector>

namespace zel {

// The folders a folder tree shows: the chain from the root "/" down to the shown folder,
// each folder opened under the one above it, then the shown folder's subfolders.
class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    // The shown folder (absolute, clean) and its subfolders' names.
    void SetFolders(const QString& folder, QStringList subFolders);
    void SetIcons(QIcon open, QIcon closed);

    // The folder an entry stands for, "" for an invalid index.
    QString FolderAt(const QModelIndex& index) const;
    // The entry of the shown folder itself.
    QModelIndex ShownIndex() const;
    const QStringList& SubFolders() const { return subFolders_; }

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    // Node n < chain size is the chain's n-th folder; the others are subfolders.
    int ChainSize() const { return static_cast<int>(chain_.size()); }

    QStringList chain_; // "/", then one name per level down to the shown folder
    QStringList subFolders_;
    QIcon open_;
    QIcon closed_;
};

// The folder tree (a folder list): shows one folder among its parents and its own
// subfolders, hidden names left out, sorted by name. A double-click on a folder, or
// Enter on the selected one, shows that folder. Change is raised whenever the shown
// folder changes, by the user or from code.
class DirListBox : public QTreeView {
    Q_OBJECT
public:
    // Shows the process's current folder (or "/" when that cannot be read).
    explicit DirListBox(QWidget* parent = nullptr);

    // The shown folder, absolute, without a trailing "/" except for the root "/".
    QString Path() const { return path_; }
    // Shows another folder. One that does not exist raises "Path not found", one that
    // cannot be read "Path/File access error"; the tree then stays as it was. An empty
    // text keeps the folder. Showing the same folder again reads it again, without Change.
    void SetPath(const QString& path);

    // The shown folder's subfolders, in the tree's order.
    const QStringList& SubFolders() const { return model_.SubFolders(); }
    // The folder an entry of the tree stands for.
    QString FolderAt(const QModelIndex& index) const { return model_.FolderAt(index); }

    // Black tree with green text in the given font: the skins' list look.
    void ApplySkinLook(const QFont& font);

signals:
    void Change();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Open(const QModelIndex& index);

    FolderTreeModel model_;
    QString path_;
};

// A drive: a mounted file system.
struct Drive {
    QString root;  // where it is mounted, "/" for the system's own
    QString label; // its name, "" when it has none
};

// The mounted file systems this user can read (list and enter their root), by root.
std::vector<Drive> ReadableDrives();

// The root of the drive that holds the path: the longest root the path lies under; ""
// when none does.
QString DriveOf(const QString& path, const std::vector<Drive>& drives);

// The folder a drive shows when chosen: the process's current folder when it lies on
// that drive, else the drive's root.
QString DriveFolder(const QString& root, const QString& currentFolder,
                    const std::vector<Drive>& drives);

// The drive list: one entry per drive, "root [label]". Change is raised when the user
// chooses a drive and when Drive is set from code; the list is read again each time it
// opens, so a disk mounted meanwhile shows up.
class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    // Lists ReadableDrives().
    explicit DriveListBox(QWidget* parent = nullptr);

    // The chosen drive's root, "" when the list is empty.
    QString Drive() const;
    // Chooses a drive by its root and raises Change. A root that is not listed raises
    // "Device unavailable" and nothing changes.
    void SetDrive(const QString& root);
    // Shows the drive that holds the path, without raising Change.
    void ShowDriveOf(const QString& path);

    const std::vector<zel::Drive>& Drives() const { return drives_; }
    // Lists the given drives instead, keeping the chosen root where it is still listed.
    void SetDrives(std::vector<zel::Drive> drives);
    // Reads the system's drives again.
    void Refresh() { SetDrives(ReadableDrives()); }

    // Black box with green text in the given font: the skins' list look.
    void ApplySkinLook(const QFont& font);

    static QString EntryText(const zel::Drive& drive);

    void showPopup() override;

signals:
    void Change();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Select(int index);

    std::vector<zel::Drive> drives_;
    bool fromCode_ = false;
    bool skinned_ = false;
};

} // namespace zel
