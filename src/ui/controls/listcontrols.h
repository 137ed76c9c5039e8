#pragma once

#include "base/error.h"
#include "base/listitems.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QListView>
#include <QStringList>
#include <QTimer>

#include <initializer_list>
#include <optional>
#include <vector>

namespace zel {

// The entries of a list control. A model keeps even a folder of 100,000 songs cheap to
// show, scroll and refill.
//
// A list view lays out every row again for each insertion it hears of, so a shown list
// filled one entry at a time with the events running in between (as a play-list file
// loads) would cost time in the square of its length. Appends may therefore reach the
// views in batches: the first one after a quiet spell is announced at once, those that
// follow within AppendBatchMs together when that time is up, or as soon as anything
// else touches the rows.
class ListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int AppendBatchMs = 15;

    explicit ListModel(QObject* parent = nullptr);

    // The rows the views know of; Items() may hold more that are still to be announced.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const QStringList& Items() const { return items_; }
    void SetItems(QStringList items);
    void Append(const QString& item);
    void Remove(int row);
    void SetToolTip(const QString& text) { toolTip_ = text; }
    // Announces the appended rows that the views do not know of yet.
    void Flush();

private:
    QStringList items_;
    int announced_ = 0;
    QTimer batch_;
    QElapsedTimer sinceAnnounced_;
    QString toolTip_;
};

// A list box with the form semantics the windows rely on: setting the selection from
// code raises Click exactly as a user's click does; every left press on an entry raises
// Click, also on the entry already selected; presses of other buttons, and presses on
// the empty area below the last entry, leave the selection alone; the list reports the
// entry nearest a point.
class ListBox : public QListView, public ListItems {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    int ListCount() const override;
    QString List(int index) const override;
    void AddItem(const QString& item) override;
    void RemoveItem(int index);
    void Clear() override;
    int ListIndex() const override { return listIndex_; }
    // Raises Click, also when the index does not change. An index outside -1 to
    // ListCount - 1 raises an "Invalid property value" error.
    void SetListIndex(int index) override;

    // The entry under a point of the list's client area (viewport pixels), counted from
    // the first entry; the empty area below the last entry gives the last entry. A point
    // outside the client area, or any point of an empty list, gives 65536 or more.
    int ItemFromPoint(QPoint point) const;

    QString ToolTipText() const { return toolTip_; }
    void SetToolTipText(const QString& text);

    // Black list with green text in the given font: the skins' list look.
    void ApplySkinLook(const QFont& font);

    // Keys (virtual-key codes) that the window's KeyDown handler gives a command to. They
    // raise KeyDown and nothing more: the list neither moves its selection on them nor
    // takes their text for a type-ahead search, which would select another entry under
    // the command (Space would jump to a name that begins with a space).
    void SetCommandKeys(std::initializer_list<int> keyCodes);

    // Replaces every entry at once, which is cheap even for 100,000 of them; nothing is
    // selected afterwards and Click is not raised.
    void SetItems(QStringList items);

signals:
    void Click();
    void DblClick();
    // Virtual-key code and shift state, before the list moves its selection.
    void KeyDown(int keyCode, int shift);
    // Button code (1 left, 2 right, 4 middle), shift state, viewport pixels.
    void MouseDown(int button, int shift, QPoint point);
    void MouseMove(int buttons, int shift, QPoint point);

protected:
    const QStringList& Items() const { return model_.Items(); }

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    void SelectionChanged();

    ListModel model_;
    int listIndex_ = -1;
    // Set while the selection moves by code or by a press, which raise their one Click
    // themselves.
    bool quiet_ = false;
    QString toolTip_;
    std::vector<int> commandKeys_;
};

// The file list: the ordinary files of one folder that match a pattern, sorted by name.
class FileListBox : public ListBox {
    Q_OBJECT
public:
    // Lists the process's current folder with the given pattern.
    explicit FileListBox(const QString& pattern = QStringLiteral("*.*"), QWidget* parent = nullptr);

    // The folder shown, absolute, without a trailing "/" except for the root "/".
    QString Path() const { return path_; }
    // Lists another folder. A folder that does not exist raises "Path not found" and
    // one that cannot be read "Path/File access error"; the list then stays as it was.
    // An empty text keeps the folder.
    void SetPath(const QString& path);

    // Patterns separated by ";", for example "*.mp3;*.wav;*.wma".
    QString Pattern() const { return pattern_; }
    void SetPattern(const QString& pattern);

    // Reads the folder again; the selection is cleared. A folder that has gone or can no
    // longer be read leaves the list empty, and the error says why, for a caller that
    // reports it.
    std::optional<Error> Refresh();

    // The selected entry's name, "" when none is selected.
    QString FileName() const;

signals:
    void PathChange();

private:
    static QStringList ReadFolder(const QString& folder, const QString& pattern);

    QString path_;
    QString pattern_;
};

} // namespace zel
