#include "ui/controls/listcontrols.h"

#include "base/dirsearch.h"
#include "base/error.h"
#include "base/filenames.h"
#include "ui/controls/vkeys.h"
#include "ui/skins/skinlook.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

namespace zel {

namespace {

Error InvalidPropertyValue()
{
    return Error(380, QStringLiteral("ListBox"), QStringLiteral("Invalid property value"));
}

// The order of QString::compare ignoring case, without its cost for the names nearly all
// songs have: letters and digits of ASCII compare through a table, and the first other
// character hands the rest of both names to Qt, which folds them fully.
int CompareIgnoringCase(const QString& a, const QString& b)
{
    const qsizetype length = std::min(a.size(), b.size());
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    // Names in one folder share long beginnings; units that are equal are equal folded
    // too, so those go four at a time.
    qsizetype i = 0;
    while (i + 4 <= length && std::memcmp(x + i, y + i, 4 * sizeof(QChar)) == 0)
        i += 4;
    for (; i < length; ++i) {
        const char16_t p = x[i].unicode();
        const char16_t q = y[i].unicode();
        if (p >= 0x80 || q >= 0x80)
            return QtPrivate::compareStrings(QStringView(a).mid(i), QStringView(b).mid(i),
                                             Qt::CaseInsensitive);
        const char16_t lp = p >= u'A' && p <= u'Z' ? p + 32 : p;
        const char16_t lq = q >= u'A' && q <= u'Z' ? q + 32 : q;
        if (lp != lq)
            return lp < lq ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

ListModel::ListModel(QObject* parent)
    : QAbstractListModel(parent)
{
    batch_.setSingleShot(true);
    batch_.setTimerType(Qt::CoarseTimer);
    connect(&batch_, &QTimer::timeout, this, &ListModel::Flush);
}

int ListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : announced_;
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= announced_)
        return QVariant();
    if (role == Qt::DisplayRole)
        return DisplayName(items_[index.row()]);
    if (role == Qt::ToolTipRole && !toolTip_.isEmpty())
        return toolTip_;
    return QVariant();
}

void ListModel::SetItems(QStringList items)
{
    batch_.stop();
    beginResetModel();
    items_ = std::move(items);
    announced_ = static_cast<int>(items_.size());
    endResetModel();
}

void ListModel::Append(const QString& item)
{
    items_.append(item);
    if (batch_.isActive())
        return;
    if (!sinceAnnounced_.isValid() || sinceAnnounced_.hasExpired(AppendBatchMs)) {
        Flush();
        return;
    }
    batch_.start(AppendBatchMs);
}

void ListModel::Flush()
{
    batch_.stop();
    const int count = static_cast<int>(items_.size());
    if (announced_ >= count)
        return;
    beginInsertRows(QModelIndex(), announced_, count - 1);
    announced_ = count;
    endInsertRows();
    sinceAnnounced_.start();
}

void ListModel::Remove(int row)
{
    Flush();
    beginRemoveRows(QModelIndex(), row, row);
    items_.removeAt(row);
    --announced_;
    endRemoveRows();
}

ListBox::ListBox(QWidget* parent)
    : QListView(parent)
    , model_(this)
{
    setModel(&model_);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setTextElideMode(Qt::ElideNone);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ListBox::SelectionChanged);
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { listIndex_ = -1; });
}

int ListBox::ListCount() const
{
    return static_cast<int>(model_.Items().size());
}

QString ListBox::List(int index) const
{
    return index >= 0 && index < ListCount() ? model_.Items()[index] : QString();
}

void ListBox::AddItem(const QString& item)
{
    model_.Append(item);
}

void ListBox::RemoveItem(int index)
{
    if (index < 0 || index >= ListCount())
        throw InvalidPropertyValue();
    model_.Remove(index);
}

void ListBox::Clear()
{
    model_.SetItems(QStringList());
}

void ListBox::SetItems(QStringList items)
{
    model_.SetItems(std::move(items));
}

void ListBox::SetListIndex(int index)
{
    if (index < -1 || index >= ListCount())
        throw InvalidPropertyValue();
    model_.Flush(); // the row to select must be one the view knows
    quiet_ = true;
    if (index < 0) {
        selectionModel()->clearSelection();
        listIndex_ = -1;
    } else {
        const QModelIndex item = model_.index(index);
        selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
        listIndex_ = index;
        scrollTo(item);
    }
    quiet_ = false;
    emit Click();
}

void ListBox::SelectionChanged()
{
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    listIndex_ = rows.isEmpty() ? -1 : rows.first().row();
    if (!quiet_)
        emit Click(); // the keys, or a drag over the entries
}

int ListBox::ItemFromPoint(QPoint point) const
{
    constexpr int Outside = 65536;
    const int count = model_.rowCount(); // the rows on the screen
    if (count == 0)
        return Outside;
    const bool inside = viewport()->rect().contains(point);
    const QModelIndex hit = indexAt(QPoint(0, point.y()));
    int nearest = count - 1; // the empty area below the last entry
    if (hit.isValid()) {
        nearest = hit.row();
    } else if (point.y() < 0) {
        const QModelIndex top = indexAt(QPoint(0, 0));
        nearest = top.isValid() ? top.row() : 0;
    }
    return inside ? nearest : Outside + nearest;
}

void ListBox::SetToolTipText(const QString& text)
{
    toolTip_ = text;
    model_.SetToolTip(DisplayName(text));
    viewport()->setToolTip(DisplayName(text));
}

void ListBox::ApplySkinLook(const QFont& font)
{
    setFont(font);
    ApplySkinStyle(*this);
}

void ListBox::SetCommandKeys(std::initializer_list<int> keyCodes)
{
    commandKeys_.assign(keyCodes);
}

void ListBox::keyPressEvent(QKeyEvent* event)
{
    const int keyCode = VirtualKeyCode(event);
    emit KeyDown(keyCode, ShiftState(event->modifiers()));
    if (keyCode != 0 &&
        std::find(commandKeys_.begin(), commandKeys_.end(), keyCode) != commandKeys_.end()) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ListBox::mousePressEvent(QMouseEvent* event)
{
    emit MouseDown(MouseButtonCode(event->button()), ShiftState(event->modifiers()),
                   event->position().toPoint());
    // Only the left button selects, as in the lists the windows were made for; a press
    // below the last entry selects nothing, and the entry the window acts on stays.
    if (event->button() != Qt::LeftButton || !indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    // One Click for the press, whether it moved the selection or not: a click on the
    // entry already selected is a click too (it opens a closed tag editor again).
    quiet_ = true;
    QListView::mousePressEvent(event);
    quiet_ = false;
    emit Click();
}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex& index,
                                                              const QEvent* event) const
{
    // Control with a click would take the selection away from the entry clicked; here a
    // click always selects it, as the windows' commands need an entry to act on.
    QItemSelectionModel::SelectionFlags flags = QListView::selectionCommand(index, event);
    if (flags.testFlag(QItemSelectionModel::Deselect))
        flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return flags;
}

void ListBox::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMove(MouseButtonCode(event->buttons()), ShiftState(event->modifiers()),
                   event->position().toPoint());
    if (event->buttons().testFlag(Qt::LeftButton))
        QListView::mouseMoveEvent(event);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // A double-click below the last entry starts nothing, though the selection stays.
    const bool onEntry = indexAt(event->position().toPoint()).isValid();
    QListView::mouseDoubleClickEvent(event);
    if (onEntry && listIndex_ >= 0)
        emit DblClick();
}

void ListBox::showEvent(QShowEvent* event)
{
    model_.Flush(); // a list comes into view with every entry it holds
    QListView::showEvent(event);
}

FileListBox::FileListBox(const QString& pattern, QWidget* parent)
    : ListBox(parent)
    , path_(AbsoluteFolderPath(QStringLiteral(".")))
    , pattern_(pattern)
{
    // One reading of the folder at start, with the pattern the list will keep.
    Refresh();
}

QStringList FileListBox::ReadFolder(const QString& folder, const QString& pattern)
{
    DirSearch search = FindOrdinaryFiles(folder, SplitPatterns(pattern));
    if (search.missing)
        throw Error(ErrorNumber::PathNotFound, QStringLiteral("FileListBox"),
                    QStringLiteral("Path not found: ") + folder);
    if (search.failed)
        throw Error(ErrorNumber::PathFileAccess, QStringLiteral("FileListBox"),
                    QStringLiteral("Path/File access error: ") + folder + QStringLiteral(" (") +
                        QString::fromLocal8Bit(std::strerror(search.error)) + QLatin1Char(')'));
    std::sort(search.names.begin(), search.names.end(), [](const QString& a, const QString& b) {
        const int order = CompareIgnoringCase(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    return search.names;
}

void FileListBox::SetPath(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString folder = AbsoluteFolderPath(path);
    SetItems(ReadFolder(folder, pattern_));
    const bool changed = folder != path_;
    path_ = folder;
    if (changed)
        emit PathChange();
}

void FileListBox::SetPattern(const QString& pattern)
{
    pattern_ = pattern;
    Refresh();
}

std::optional<Error> FileListBox::Refresh()
{
    try {
        SetItems(ReadFolder(path_, pattern_));
    } catch (const Error& error) {
        SetItems(QStringList()); // the folder has gone since it was listed
        return error;
    }
    return std::nullopt;
}

QString FileListBox::FileName() const
{
    return List(ListIndex());
}

} // namespace zel
