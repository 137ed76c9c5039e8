#pragma once

#include <QWidget>

#include <array>
#include <cstdint>

class QLineEdit;

namespace zel {

class DirListBox;
class DriveListBox;
class FileListBox;
class FormLabel;
class PictureBox;
class Player;
class Timer;

// The folder chooser's controls, by the names they have always had.
struct ToolBarForm {
    PictureBox* PicMainSkin;             // the skin; a press on it moves the window
    PictureBox* Picture4;                // black holder of the controls below
    DirListBox* Dir1;                    // the folder tree; a double-click opens a folder
    DriveListBox* Drive1;                // chooses the drive
    FormLabel* Label3;                   // "Set Path"
    FormLabel* Label1;                   // count of ".mp3" files in the shown folder
    QLineEdit* Text1;                    // shows "*.*"; nothing reads it
    PictureBox* Picture1;                // click: go to the desktop folder
    PictureBox* Picture2;                // shows the animation
    std::array<PictureBox*, 3> Picture3; // the animation's frames, outside the visible area
    FileListBox* File1;                  // the shown folder's ".mp3" files, for the count
    Timer* Timer1;                       // steps the animation while the window shows
};

// The folder chooser: a skinned window with a folder tree and a drive list, the count of
// the shown folder's ".mp3" files, a way to the desktop folder and a small animation.
// "Set Path" makes the shown folder the player's music folder and destroys the window;
// the next opening creates it again, and its load runs again.
class ToolBar : public QWidget, private ToolBarForm {
    Q_OBJECT
public:
    // Shows the player's music folder and makes another one it; the animation starts at
    // `frame`, the one shown last, which outlives the window.
    ToolBar(Player& player, std::int16_t frame);
    ~ToolBar() override;

    // The load: the tree goes to the player's music folder where that holds files.
    void Load();

    // "Set Path": the shown folder becomes the player's music folder and is stored, and
    // PathSet follows.
    void SetPathCommand();

    // For tests, which act on the controls as the user does.
    ToolBarForm& FormForTesting() { return *this; }

signals:
    // "Set Path" made the shown folder the music folder: the search is cleared and this
    // window goes, once control is back in the event loop.
    void PathSet();
    // The animation shows the frame.
    void FrameShown(std::int16_t frame);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void CreateControls();
    void Dir1Change();
    void Drive1Change();
    void Picture1Click();
    void Timer1Tick();
    void CountSongs();

    Player& player_;
    std::int16_t frame_; // the animation's frame shown
};

} // namespace zel
