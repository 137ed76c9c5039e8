#pragma once

#include <QString>
#include <QStringList>

namespace zel {

// The list-box operations that the program's plain logic needs (the play-list files, the
// genre list). The list controls implement it; StringListItems serves where no window
// is involved.
class ListItems {
public:
    virtual ~ListItems() = default;

    virtual int ListCount() const = 0;
    virtual QString List(int index) const = 0;
    virtual void AddItem(const QString& item) = 0;
    virtual void Clear() = 0;

    // The selected index, -1 for none.
    virtual int ListIndex() const = 0;
    virtual void SetListIndex(int index) = 0;
};

// A list held in memory only.
class StringListItems : public ListItems {
public:
    StringListItems() = default;
    explicit StringListItems(QStringList items)
        : items_(std::move(items))
    {}

    int ListCount() const override { return static_cast<int>(items_.size()); }
    QString List(int index) const override
    {
        return index >= 0 && index < items_.size() ? items_[index] : QString();
    }
    void AddItem(const QString& item) override { items_.append(item); }
    void Clear() override
    {
        items_.clear();
        index_ = -1;
    }
    int ListIndex() const override { return index_; }
    void SetListIndex(int index) override { index_ = index; }

    const QStringList& Items() const { return items_; }

private:
    QStringList items_;
    int index_ = -1;
};

} // namespace zel
