#pragma once

#include <QWidget>

namespace zel {

class FormLabel;
class PictureBox;

// The splash window's controls, by the names they have always had.
struct SplashForm {
    PictureBox* PicMainSkin; // the splash skin
    FormLabel* Label1;       // "Vorby of Quenwick Mp3"
    FormLabel* TheVer;       // version text
    PictureBox* ProgBar;     // progress bar, painted red from the left
    FormLabel* Label2;       // status text
};

// The splash window: shown while the program loads, when no song was named on the
// command line.
class Splash : public QWidget, private SplashForm {
    Q_OBJECT
public:
    Splash();

    // The loading animation: 800 steps, each painting more of the progress bar,
    // repainting the window and letting pending events run.
    void RunAnimation();
    // The version line.
    void SetVersion(const QString& version);

    // For tests, which act on the controls as the user does.
    SplashForm& FormForTesting() { return *this; }
};

} // namespace zel
