/*
 * Fills in the record that describes one way of starting a song; nothing is opened or played here.
 * Most of the functions take another one's result and change only the fields in which they differ,
 * down to Button or PlayListEntry, so a change to either of those reaches the starts built on it.
 * Fields left alone keep the defaults of the struct.
 */
#include "player/songstart.h"

#include "base/helpers.h"

namespace zel {

SongStart SongStart::DoubleClick(const QString& path, const QString& entry)
{
    SongStart start = Button(path, entry);
    start.failure = Failure::ErrorBoxAndStop;
    return start;
}

SongStart SongStart::Button(const QString& path, const QString& entry)
{
    SongStart start;
    start.path = path;
    start.title = WithoutExtension(entry);
    return start;
}

SongStart SongStart::EnterKey(const QString& path, const QString& entry, int index)
{
    SongStart start = Button(path, entry);
    start.select = index;
    start.failure = Failure::OpenErrorBox;
    return start;
}

SongStart SongStart::Repeat(const QString& path, const QString& entry)
{
    return Button(path, entry);
}

SongStart SongStart::AutoPlay(const QString& path, const QString& entry, int index)
{
    // The selection of the entry comes along from EnterKey; only what a failure does is replaced.
    SongStart start = EnterKey(path, entry, index);
    start.failure = Failure::TryNext;
    return start;
}

SongStart SongStart::PlayListEntry(const QString& path, const QString& entry, QWidget* owner)
{
    SongStart start;
    start.path = path;
    start.title = entry;
    start.failure = Failure::NotFoundAndStop;
    start.owner = owner;
    return start;
}

SongStart SongStart::SearchResult(const QString& path, const QString& display, QWidget* owner)
{
    return PlayListEntry(path, display, owner);
}

SongStart SongStart::NameTools(const QString& path, const QString& entry, QWidget* owner)
{
    SongStart start = DoubleClick(path, entry);
    start.owner = owner;
    return start;
}

SongStart SongStart::NameToolsSlash(const QString& path, int index, QWidget* owner)
{
    // The title stays unset, which leaves the title line as it is; an empty text would blank it.
    SongStart start;
    start.path = path;
    start.scroll = false;
    start.select = index;
    start.failure = Failure::ErrorReport;
    start.owner = owner;
    return start;
}

SongStart SongStart::Cued(const QString& path, const QString& entry, bool stopped)
{
    SongStart start = Button(path, entry);
    start.then = stopped ? Then::Stop : Then::Halt;
    if (stopped) {
        // Button has already set a title, so it is taken out again for a stopped player; a paused
        // one keeps it and scrolls.
        start.title.reset();
        start.scroll = false;
    }
    return start;
}

SongStart SongStart::HandedOver(const QString& path)
{
    SongStart start;
    start.path = path;
    start.title = FileNameOf(path);
    start.showFolder = true;
    return start;
}

} // namespace zel
