#pragma once

#include <QPixmap>
#include <QWidget>

namespace zel {

class FormLabel;
class PictureBox;
class NoteBox;

// The about window's controls, by the names they have always had.
struct AboutForm {
    PictureBox* Picture1; // black holder of the note and the version line
    NoteBox* Text1;       // the note; a double-click closes the window
    FormLabel* Label1;    // the version line
};

// The about window: a note about the program and its version. A double-click on the
// note closes it and brings the player back, as any other way of closing it does. It
// cannot be dragged.
class About : public QWidget, private AboutForm {
    Q_OBJECT
public:
    About();
    ~About() override;

    // The load: sets the version line.
    void Load();

    // The note's text.
    static QString Note();

    // For tests, which act on the controls as the user does.
    AboutForm& FormForTesting() { return *this; }

signals:
    // The window closed: the player it took the place of comes back.
    void PlayerBackRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Hides the window and asks for the player, which it took the place of.
    void BackToPlayer();

    QPixmap skin_; // the window's background picture
};

} // namespace zel
