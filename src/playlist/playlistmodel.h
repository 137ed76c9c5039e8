#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace zel {

// One entry of the play-list: a song's name and its play time, which the two play-list
// files hold on the same line. A pair of files edited by hand may differ in length; the
// entries past the shorter file's end lack that half.
struct PlayListEntry {
    std::optional<QString> Name;
    std::optional<QString> Time;
};

// The play-list in memory: its entries as one list of pairs, so that a name and its time
// are added, removed and saved together, and the total play time the status line shows.
// No window is involved; the play-list window shows it.
class PlayListModel {
public:
    const std::vector<PlayListEntry>& Entries() const { return entries_; }

    // The two columns as the play-list shows and saves them: each runs to the last entry
    // that has that half, and a half missing before it reads as an empty text.
    QStringList Names() const;
    QStringList Times() const;
    int NameCount() const { return ColumnLength(&PlayListEntry::Name); }
    // A name of the names column, "" outside it.
    QString Name(int position) const;

    // The play-list counts as empty when its first name is empty text, as it is for a
    // play-list without entries.
    bool IsEmpty() const { return Name(0).isEmpty(); }
    // The status line: "No Songs In Play List", or the count of names and the total.
    QString Status() const;

    // The total play time in whole seconds. It is not kept in step with the entries by
    // itself: Add adds a song's time, and ReCalcPlayTime adds up the times.
    std::int32_t Seconds() const { return seconds_; }
    void SetSeconds(std::int32_t seconds) { seconds_ = seconds; }
    // Adds the play times to the total, from the first entry up to the first empty time;
    // a time that is no play time adds nothing, an entry without one is passed over.
    void ReCalcPlayTime();

    // Appends a song of `seconds` play time: its name, its time to the nearest whole
    // second, and the time added to the total.
    void Add(const QString& name, double seconds);
    // Removes the entry at `position`. An entry without a time (or no entry there) is
    // refused with the list's "Invalid property value" error, and nothing changes.
    void Remove(int position);
    // No entries, and a total of 0.
    void Clear();

    // The entries of the play-list's names file and times file, paired by line, in place
    // of the entries held; the total is left as it was. A file that cannot be read gives
    // no lines. Pending window events run while the files are read (see LoadPlayList).
    void Load();
    // Replaces both play-list files with the two columns as one step (see SavePlayList):
    // both new, or both as they were.
    void Save() const;

private:
    int ColumnLength(std::optional<QString> PlayListEntry::*half) const;
    QStringList Column(std::optional<QString> PlayListEntry::*half) const;

    std::vector<PlayListEntry> entries_;
    std::int32_t seconds_ = 0;
};

} // namespace zel
