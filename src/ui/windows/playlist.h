#pragma once

#include "playlist/playlistmodel.h"
#include "playlist/playorder.h"

#include <QWidget>

#include <cstdint>

namespace zel {

class FormLabel;
class ListBox;
class PictureBox;
class Placement;
class Player;
class Timer;

// The play-list window's controls, the play-list they show and the state of its random
// order, by the names they have always had.
struct PlaylistForm {
    PictureBox* PicMainSkin; // the skin; a press on it moves the window
    PictureBox* Picture1;    // black panel holding the lists and the status line
    ListBox* List1;          // entry names
    ListBox* List2;          // play times, beside their names
    FormLabel* Label1;       // status line: entries and total play time
    // The three timers tick once for each start and stop themselves, so that an idle
    // play-list never wakes the program: Timer1 is started by every change of the lists
    // or the total, Timer4 by every show, hide or state change of this window or the
    // player, Timer3 by the end of a song and by "Random".
    Timer* Timer1; // shows the status line
    Timer* Timer3; // plays the next entry
    Timer* Timer4; // follows the player window: minimised while the player is hidden

    PlayListModel Entries;   // the play-list: names and times in pairs, and the total
    bool RandomPlay = false; // random order; switched by the play-list menu's "Random"
    RandomOrder Order;       // the positions random play chose last (RecentPicks, RecentCount)
};

// The play-list window: the names of the entries and their play times side by side above
// a status line with the number of entries and their total play time. It shows the
// play-list held in a PlayListModel. A double-click plays an entry from the player's
// folder, Delete removes one, the right button opens the play-list menu, and when a song
// ends the next entry plays, in list order or at random. Created hidden at start-up and
// kept for the whole run.
class Playlist : public QWidget, private PlaylistForm {
    Q_OBJECT
public:
    static constexpr char Caption[] = "PlayList";

    // Plays its entries through the player; stands below the player window where the
    // placement puts it.
    Playlist(Player& player, Placement& placement);
    ~Playlist() override;

    // The window load, once at start-up while the window is hidden: makes the data
    // folders and any missing play-list file, loads both files and totals the times.
    void Load();

    // Adds a song of the player's list (Space there): opens this window under the player
    // when it is hidden, appends the name and play time and adds the time to the total.
    // A name holding a line break is refused with a message, since the play-list files
    // hold one name a line. The boxes belong to `owner`, the window the song was added
    // from (this one when none is given).
    void AddSong(const QString& entry, QWidget* owner = nullptr);

    // Adds the play times, up to the first empty one, to the total. Every caller sets the
    // total to 0 just before.
    void ReCalcPlayTime();

    // Plays the selected entry (List1's double-click): always as an ".mp3" of the
    // player's current folder. A song that cannot be opened or played shows "Song Not
    // Found In Current Directory" and leaves the player stopped.
    void PlaySelected();
    // Plays the next entry at the next tick, in list order or at random: the end of a
    // song while this window shows.
    void PlayNextEntry();

    // The commands of the play-list menu.
    void ClearCommand(); // empties the play-list; the files stay as they are
    void LoadCommand();  // reads both files again in place of the play-list
    void SaveCommand();  // writes both files
    void SwitchRandom(); // "Random": on plays a random entry at once
    bool PlaysAtRandom() const { return RandomPlay; }
    // Writes both play-list files, as the exit does (without making their folders).
    void Save();

    // Opens the window under the player: the player at the top of the screen, this window
    // just below it (overlapping by 30 twips), the player in front.
    void OpenBelowPlayer();
    // Closes the window and centres the player again.
    void CloseBelowPlayer();
    // Whether the window is open: shown, also while minimised with the player hidden, or
    // docked inside the hidden player.
    bool IsOpen() const { return !isHidden(); }

    // The play-list counts as empty when the first name is empty text.
    bool IsEmpty() const { return Entries.IsEmpty(); }
    // The total play time in whole seconds, as the status line shows it.
    std::int32_t PlayListSeconds() const { return Entries.Seconds(); }
    void SetPlayListSeconds(std::int32_t seconds);

    // For tests, which act on the controls as the user does.
    PlaylistForm& FormForTesting() { return *this; }

signals:
    // "Random" was switched.
    void RandomPlayChanged(bool on);
    // A right press on the names: the play-list menu opens at the point of the screen.
    void MenuRequested(QPoint at);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateControls();
    void Connect();
    void StatusChanged();
    // The lists show the play-list's two columns again.
    void ShowEntries();
    // Brings the lists level with the columns after entries were added or removed.
    void FollowEntries();
    // The total set to 0 and the times added up again.
    void ResetPlayTime();

    void List1Click();
    void List1KeyDown(int keyCode, int shift);
    void List1MouseDown(int button, int shift, QPoint point);
    void DeleteSelected();
    void Timer1Tick();
    void Timer3Tick();
    void Timer4Tick();

    Player& player_;
    Placement& placement_;
};

} // namespace zel
