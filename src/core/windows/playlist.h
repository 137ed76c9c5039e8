#pragma once

#include "playlist/playorder.h"

#include <QWidget>

#include <cstdint>

namespace zel {

class Application;
class FormLabel;
class ListBox;
class PictureBox;
class Timer;

// The play-list window: the names of the entries and their play times side by side above
// a status line with the number of entries and their total play time. A double-click
// plays an entry from the player's folder, Delete removes one, the right button opens the
// play-list menu, and when a song ends the next entry plays, in list order or at random.
// Created hidden at start-up and kept for the whole run.
class Playlist : public QWidget {
    Q_OBJECT
public:
    static constexpr char Caption[] = "PlayList";

    explicit Playlist(Application& app);
    ~Playlist() override;

    // The window load, once at start-up while the window is hidden: makes the data
    // folders and any missing play-list file, loads both files and totals the times.
    void Load();

    // Adds the player's selected song (Space in its song list): opens this window under
    // the player when it is hidden, appends the name and play time and adds the time to
    // the total. Nothing selected adds nothing; a name holding a line break is refused
    // with a message, since the play-list files hold one name a line.
    void AddSelectedSong();

    // Adds the play times of List2, up to the first empty one, to PlayListSeconds. Every
    // caller sets the total to 0 just before.
    void ReCalcPlayTime();

    // Plays the selected entry (List1's double-click): always as an ".mp3" of the
    // player's current folder. A song that cannot be opened or played shows "Song Not
    // Found In Current Directory" and leaves the player stopped.
    void PlaySelected();

    // The commands of the play-list menu.
    void ClearCommand(); // empties both lists; the files stay as they are
    void LoadCommand();  // reads both files again in place of the lists
    void SaveCommand();  // writes both lists to their files

    // The play-list counts as empty when the first name is empty text.
    bool IsEmpty() const;

    // The total play time in whole seconds, as the status line shows it.
    std::int32_t PlayListSeconds() const { return playListSeconds_; }
    void SetPlayListSeconds(std::int32_t seconds);

    bool RandomPlay = false; // random order; set by the play-list menu's "Random"
    RandomOrder Order;       // the positions random play chose last (RecentPicks, RecentCount)

    // Controls.
    PictureBox* PicMainSkin; // the skin; a press on it moves the window
    PictureBox* Picture1;    // black panel holding the lists and the status line
    ListBox* List1;          // entry names
    ListBox* List2;          // play times, paired with List1 by position
    FormLabel* Label1;       // status line: entries and total play time
    // The three timers tick once for each start and stop themselves, so that an idle
    // play-list never wakes the program: Timer1 is started by every change of the lists
    // or the total, Timer4 by every show, hide or state change of this window or the
    // player, Timer3 by the end of a song and by "Random".
    Timer* Timer1; // shows the status line
    Timer* Timer3; // plays the next entry
    Timer* Timer4; // follows the player window: minimised while the player is hidden

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateControls();
    void Connect();
    void StatusChanged();

    void List1Click();
    void List1KeyDown(int keyCode, int shift);
    void List1MouseDown(int button, int shift, QPoint point);
    void DeleteSelected();
    void Timer1Tick();
    void Timer3Tick();
    void Timer4Tick();

    Application& app_;
    std::int32_t playListSeconds_ = 0;
};

} // namespace zel
