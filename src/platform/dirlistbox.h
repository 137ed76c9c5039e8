#pragma once

#include "platform/listcontrols.h"

#include <QStringList>

namespace zel {

// The folder list: the folders from the root down to the current one, one a line and
// each indented by its depth, then the current folder's own folders one level deeper.
// Hidden folders are left out. A double-click or Enter on a line opens that folder.
// Every change of the current folder, by the user or from code, raises Change.
class DirListBox : public ListBox {
    Q_OBJECT
public:
    // Starts on the process's current folder.
    explicit DirListBox(QWidget* parent = nullptr);

    // The current folder, absolute, without a trailing "/" except for the root "/".
    QString Path() const { return path_; }
    // Opens another folder. One that does not exist raises "Path not found" and the list
    // stays as it was; one whose folders cannot be read shows the way down to it alone.
    void SetPath(const QString& path);

    // The folder a line stands for; "" outside the list.
    QString FolderAt(int index) const;

signals:
    void Change();

private:
    void Fill();
    void Open(int index);

    QString path_;
    QStringList folders_; // the folder of each line
};

} // namespace zel
