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
    // The folder the song plays from: the one it was added from, or the player's when the
    // names file named it without one. "" leaves it to the player's folder of the moment.
    QString Folder = {};
};

// The play-list in memory: its entries as one list of pairs, so that a name and its time
// are added, removed and saved together, and the total play time the status line shows.
// No window is involved; the play-list window shows it.
class PlayListModel {
public:
    const std::vector<PlayListEntry>& Entries() const { return entries_; }

    // The two columns as the play-list shows them, the names without their folders: each
    // runs to the last entry that has that half, and a half missing before it reads as an
    // empty text.
    QStringList Names() const;
    QStringList Times() const;
    int NameCount() const { return ColumnLength(&PlayListEntry::Name); }
    // A name of the names column, "" outside it.
    QString Name(int position) const;
    // The song an entry plays: its folder (`playerFolder` for one without), its name and
    // ".mp3", the extension every entry is played with. "" outside the names column.
    QString SongPath(int position, const QString& playerFolder) const;
    // The names column as the names file holds it: the name alone for an entry of
    // `playerFolder` or of none, which older files and other readers take for a song of
    // the player's folder; the folder, "/" and the name for an entry of another folder.
    // A file name never holds a "/", so a line that begins with one names its folder.
    QStringList StoredNames(const QString& playerFolder = QString()) const;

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
    // second, and the time added to the total. `folder` is the folder it was added from,
    // so that it plays from there after the player's folder changes; the caller sees to
    // it that the folder and the name fit on one line of the names file (FitsOnOneLine).
    void Add(const QString& name, double seconds, const QString& folder = QString());
    // Removes the entry at `position`. An entry without a time (or no entry there) is
    // refused with the list's "Invalid property value" error, and nothing changes.
    void Remove(int position);
    // No entries, and a total of 0.
    void Clear();

    // The entries of the play-list's names file and times file, paired by line, in place
    // of the entries held; the total is left as it was. A file that cannot be read gives
    // no lines. Pending window events run while the files are read (see LoadPlayList).
    // A line that names its folder (see StoredNames) keeps it; the others are songs of
    // `playerFolder`, the player's folder as the files are read, and keep that folder
    // when it changes later ("" leaves them to the player's folder of the moment).
    void Load(const QString& playerFolder = QString());
    // Replaces both play-list files with StoredNames(playerFolder) and the times, as one
    // step (see SavePlayList): both new, or both as they were.
    void Save(const QString& playerFolder = QString()) const;

private:
    int ColumnLength(std::optional<QString> PlayListEntry::*half) const;
    QStringList Column(std::optional<QString> PlayListEntry::*half) const;

    std::vector<PlayListEntry> entries_;
    std::int32_t seconds_ = 0;
};

} // namespace zel
