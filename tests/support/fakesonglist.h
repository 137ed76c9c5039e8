#pragma once

// A song list held in memory, for the tests of the player without its window: the entries
// of a folder or two the test names, and a selection that raises Click as the window's
// list does, so that the player hears it.

#include "base/error.h"
#include "player/songlist.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace zel::test {

class FakeSongList : public SongList {
public:
    FakeSongList(const QString& folder, const QStringList& entries) { AddFolder(folder, entries); }

    // Another folder the list can show; the first one given is shown at the start.
    void AddFolder(const QString& folder, const QStringList& entries)
    {
        folders_.insert(folder, entries);
        if (folder_.isEmpty()) {
            folder_ = folder;
            entries_ = entries;
        }
    }

    // Raised by every selection, as the list's Click.
    std::function<void()> Click;

    QString Folder() const override { return folder_; }
    void SetFolder(const QString& folder) override
    {
        const auto found = folders_.constFind(folder);
        if (found == folders_.constEnd())
            throw Error(ErrorNumber::PathNotFound, QStringLiteral("FileListBox"),
                        QStringLiteral("Path not found"));
        folder_ = folder;
        entries_ = *found;
        selected_ = -1;
    }
    int Count() const override { return static_cast<int>(entries_.size()); }
    QString Entry(int index) const override { return entries_.value(index); }
    int Selected() const override { return selected_; }
    void Select(int index) override
    {
        if (index < -1 || index >= Count())
            throw Error(ErrorNumber::InvalidPropertyValue, QStringLiteral("ListBox"),
                        QStringLiteral("Invalid property value"));
        selected_ = index;
        if (Click)
            Click();
    }

private:
    QMap<QString, QStringList> folders_;
    QString folder_;
    QStringList entries_;
    int selected_ = -1;
};

} // namespace zel::test
