#pragma once

#include <QWidget>

namespace zel {

class FormLabel;
class PictureBox;

// The splash window: shown while the program loads, when no song was named on the
// command line.
class Splash : public QWidget {
    Q_OBJECT
public:
    Splash();

    // The loading animation: 800 steps, each painting more of the progress bar,
    // repainting the window and letting pending events run.
    void RunAnimation();

    PictureBox* PicMainSkin; // the splash skin
    FormLabel* Label1;       // "Vorby of Quenwick Mp3"
    FormLabel* TheVer;       // version text
    PictureBox* ProgBar;     // progress bar, painted red from the left
    FormLabel* Label2;       // status text
};

} // namespace zel
