/*
 * Keeps names and times as one vector of pairs and derives the two columns from it when they are
 * shown or saved. The total of seconds is held apart from the entries: adding a song raises it and
 * clearing resets it, but removing an entry or loading the files leaves it alone, so the caller
 * has to bring it up to date. Folders are stored without a closing "/", so that they can be
 * compared as text when the names are written.
 */
#include "playlist/playlistmodel.h"

#include "base/error.h"
#include "base/helpers.h"
#include "base/listitems.h"
#include "playlist/liststore.h"
#include "playlist/playtimes.h"

#include <algorithm>

namespace zel {

// Searches from the back, so the distance to rend() is the index of the last entry with that half,
// plus one. With names in entries 0 and 2 of four, the length is 3; with none it is 0.
int PlayListModel::ColumnLength(std::optional<QString> PlayListEntry::*half) const
{
    const auto last =
        std::find_if(entries_.rbegin(), entries_.rend(),
                     [half](const PlayListEntry& entry) { return bool(entry.*half); });
    return static_cast<int>(entries_.rend() - last);
}

QStringList PlayListModel::Column(std::optional<QString> PlayListEntry::*half) const
{
    const int length = ColumnLength(half);
    QStringList column;
    column.reserve(length);
    for (int i = 0; i < length; ++i)
        column.append((entries_[static_cast<std::size_t>(i)].*half).value_or(QString()));
    return column;
}

QStringList PlayListModel::Names() const
{
    return Column(&PlayListEntry::Name);
}

QStringList PlayListModel::Times() const
{
    return Column(&PlayListEntry::Time);
}

QString PlayListModel::Name(int position) const
{
    if (position < 0 || position >= static_cast<int>(entries_.size()))
        return QString();
    return entries_[static_cast<std::size_t>(position)].Name.value_or(QString());
}

namespace {

// A folder as entries keep it: without a closing "/", but the root's own.
QString EntryFolder(const QString& folder)
{
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        return folder.chopped(1);
    return folder;
}

} // namespace

QString PlayListModel::SongPath(int position, const QString& playerFolder) const
{
    if (position < 0 || position >= NameCount())
        return QString();
    const PlayListEntry& entry = entries_[static_cast<std::size_t>(position)];
    // Chosen at each call, so an entry without a folder follows the player from one folder to the
    // next.
    const QString& folder = entry.Folder.isEmpty() ? playerFolder : entry.Folder;
    // The qualifier is needed, as the member of the same name hides the free function.
    return zel::SongPath(folder, entry.Name.value_or(QString()) + QStringLiteral(".mp3"));
}

QStringList PlayListModel::StoredNames(const QString& playerFolder) const
{
    const QString player = EntryFolder(playerFolder);
    QStringList names = Names();
    // The names column starts at entry 0 and leaves no gaps out, so one index serves both lists.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& folder = entries_[static_cast<std::size_t>(i)].Folder;
        if (!folder.isEmpty() && folder != player)
            names[i] = zel::SongPath(folder, names[i]);
    }
    return names;
}

QString PlayListModel::Status() const
{
    return IsEmpty() ? QStringLiteral("No Songs In Play List")
                     : PlayListStatus(NameCount(), seconds_);
}

// Starts from the present total, so a second call counts the times twice unless the total is set
// back first.
void PlayListModel::ReCalcPlayTime()
{
    StringListItems times;
    for (const PlayListEntry& entry : entries_) {
        if (entry.Time)
            times.AddItem(*entry.Time);
    }
    seconds_ = AddPlayTimes(seconds_, times);
}

void PlayListModel::Add(const QString& name, double seconds, const QString& folder)
{
    seconds_ = AddSongLength(seconds_, seconds);
    // The row's text is worked out from 0, apart from the running total.
    entries_.push_back({name, FormatPlayTime(AddSongLength(0, seconds)), EntryFolder(folder)});
}

void PlayListModel::Remove(int position)
{
    if (position < 0 || position >= static_cast<int>(entries_.size()) ||
        !entries_[static_cast<std::size_t>(position)].Time) {
        // To the user the times are the rows of a list: the box names the list, as it
        // does for any list that lacks the row asked for.
        throw Error(ErrorNumber::InvalidPropertyValue, QStringLiteral("ListBox"),
                    QStringLiteral("Invalid property value"));
    }
    // Name, time and folder go together, and later entries move up by one.
    entries_.erase(entries_.begin() + position);
}

void PlayListModel::Clear()
{
    entries_.clear();
    seconds_ = 0;
}

void PlayListModel::Load(const QString& playerFolder)
{
    StringListItems names;
    StringListItems times;
    // Read into local lists because window events run meanwhile: until both files are in, those
    // events still find the old entries. Whatever they change in the entries is replaced below.
    LoadPlayList(names, times);
    // The longer file sets the count, so lines without a partner are kept as entries with one
    // half.
    const int count = std::max(names.ListCount(), times.ListCount());
    const QString player = EntryFolder(playerFolder);
    entries_.clear();
    entries_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        PlayListEntry entry;
        if (i < names.ListCount()) {
            const QString line = names.List(i);
            // With "/music/Song" the folder is "/music" and the name "Song"; a line "Song" takes
            // the player's folder.
            if (line.startsWith(QLatin1Char('/'))) {
                entry.Folder = EntryFolder(FolderOf(line));
                entry.Name = FileNameOf(line);
            } else {
                entry.Folder = player;
                entry.Name = line;
            }
        }
        if (i < times.ListCount())
            entry.Time = times.List(i);
        entries_.push_back(std::move(entry));
    }
}

void PlayListModel::Save(const QString& playerFolder) const
{
    // Entries of `playerFolder` are written as bare names, so a later Load finds their folder
    // again only if it is given the same one.
    SavePlayList(StringListItems(StoredNames(playerFolder)), StringListItems(Times()));
}

} // namespace zel
