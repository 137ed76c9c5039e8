#pragma once

#include <QWidget>

namespace zel {

class CheckBox;
class FormLabel;
class PictureBox;
struct PlayerOptions;

// The options window's controls, by the names they have always had.
struct frmOptionsForm {
    PictureBox* Picture1; // the skin; a press on it moves the window
    CheckBox* Check2;     // "Tool Tip Data": song details as the song lists' tooltips
    CheckBox* Check3;     // "Browse For Folder Dialog": "Mp3 Folder" opens the picker
    FormLabel* Label1;    // "OK"
};

// The options window: two check boxes that are the options in force for the whole
// program, read from the settings file at start-up and stored there by "OK". Every change
// of a box is the option's change at once.
class frmOptions : public QWidget, private frmOptionsForm {
    Q_OBJECT
public:
    explicit frmOptions(PlayerOptions& options);
    ~frmOptions() override;

    // The load: the boxes take the skin's colour and the stored options.
    void Load();

    // "OK": stores both options and hides the window.
    void OkCommand();

    // For tests, which act on the controls as the user does.
    frmOptionsForm& FormForTesting() { return *this; }

signals:
    // A click on "Tool Tip Data": the song list hints at the details it now shows, or not.
    void ToolTipDataChanged(bool on);

private:
    void Check2Click();
    void Check3Click();

    PlayerOptions& options_;
};

} // namespace zel
