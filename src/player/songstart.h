#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace zel {

// How one start of a song differs from another. Every start runs the same steps, in the
// player alone (Player::StartSong): open the song, play it, start the time display, show
// the title followed by four spaces, start the title's scroll. Where the
// start comes from decides the title, a step or two around those, and what a song that
// cannot play shows. Each way of starting is one of the named starts below, with the
// reason it differs; a new caller picks one of them rather than writing the steps again.
struct SongStart {
    // What the user sees when the song cannot be opened or played.
    enum class Failure {
        ErrorBox,        // the error box; the time display stays as it was
        ErrorBoxAndStop, // the error box, then the player stopped, its time at "0:00"
        NotFoundAndStop, // "Song Not Found In Current Directory", then stopped as above
        ErrorReport,     // the error box, then a pause of 300 event yields
        OpenErrorBox,    // the error box for a song that cannot be opened; one that opens
                         // and will not play ends silently
        TryNext,         // nothing shown; auto-play tries the following entry after a rest
    };

    // What follows the opening of the song.
    enum class Then {
        Play, // it plays
        Halt, // it stays halted at its start, as if paused there
        Stop, // it stays stopped, and nothing of it is shown until it plays
    };

    QString path;
    Then then = Then::Play;
    // The title line's text before its four spaces; none leaves the line as it is.
    std::optional<QString> title;
    // Whether the title starts to scroll (and the tray tip follows the song).
    bool scroll = true;
    // The song list entry selected once the song plays (raising the list's Click), -1
    // for none.
    int select = -1;
    // Whether the song list moves to the song's folder, whether or not it played.
    bool showFolder = false;
    Failure failure = Failure::ErrorBox;
    // The window a message box belongs to; the player's when none is given.
    QWidget* owner = nullptr;

    // A double-click on the player's song list: a song that will not play also stops the
    // one before, so the time display cannot go on showing it.
    static SongStart DoubleClick(const QString& path, const QString& entry);
    // The play, previous and next buttons: the error box only, as a button reports.
    static SongStart Button(const QString& path, const QString& entry);
    // Enter in the song list: the entry is selected again once it plays, which moves
    // auto-play's place to it; a song that opened but will not play ends silently.
    static SongStart EnterKey(const QString& path, const QString& entry, int index);
    // Repeat Song's song: the right-clicked entry, under its own name, which need not be
    // the song the title line named before.
    static SongStart Repeat(const QString& path, const QString& entry);
    // Auto-play's next entry: the list selects it, and a failure shows nothing, because
    // auto-play goes on to the entry after it.
    static SongStart AutoPlay(const QString& path, const QString& entry, int index);
    // A play-list entry: the names carry no extension, so the title is the name itself;
    // whatever fails, the entry is simply not in the player's folder as an ".mp3".
    static SongStart PlayListEntry(const QString& path, const QString& entry, QWidget* owner);
    // A song search result: the title shows the result as it is listed, extension and
    // upper-cased match included; whatever fails, the song is not found.
    static SongStart SearchResult(const QString& path, const QString& display, QWidget* owner);
    // A double-click in the name tools: as the player's own double-click, from the name
    // tools' folder, and the box over that window while the player is hidden.
    static SongStart NameTools(const QString& path, const QString& entry, QWidget* owner);
    // "/" in the name tools: plays without touching the title or its scroll, the
    // player's list following by position; a failure ends in the name tools' report.
    static SongStart NameToolsSlash(const QString& path, int index, QWidget* owner);
    // The desktop's next and previous (MPRIS) while the player is paused or stopped: the
    // neighbour becomes the song at hand, but the player stays paused or stopped, as media
    // controls expect; a stopped player shows nothing of it until it plays.
    static SongStart Cued(const QString& path, const QString& entry, bool stopped);
    // A song from outside: the command line, a later start or the desktop (MPRIS). The
    // title keeps the extension, and the song list shows the song's folder, so that the
    // song and its neighbours are at hand.
    static SongStart HandedOver(const QString& path);
};

} // namespace zel
