#pragma once

#include <QObject>

class QWidget;

namespace zel {

// Where the program's windows stand beside one another: the play-list under the player
// (inside it where windows cannot place themselves), the name tools below the tag editor,
// the windows that take the player's place while they show. It is the one place that
// shows, hides or moves a window for another's sake: a window asks it, and never moves,
// hides or watches another itself.
class Placement : public QObject {
    Q_OBJECT
public:
    explicit Placement(QWidget& player);
    ~Placement() override;

    // Whether the player window is shown.
    bool PlayerShown() const;

    // `window` (the play-list) under the player: the player at the top of the screen, the
    // window just below it, overlapping it by 30 twips, and the player in front.
    void OpenBelowPlayer(QWidget& window);
    // Hides the window below the player and centres the player again.
    void CloseBelowPlayer(QWidget& window);
    // Where windows cannot place themselves (Wayland), the window below the player could
    // not open there: it shows inside the player's window instead, below its own area.
    void DockBelowPlayer(QWidget& window);
    // The player in front of the others, as after a song was added to the play-list.
    void BringPlayerForward();

    // The player steps aside for a window that takes its place (the about window, the
    // name tools), and comes back when that one closes.
    void HidePlayer();
    void ShowPlayer();
    // "Mp3 Name Tools": the player and the window below it make way for the name tools.
    void MakeWayForNameTools(QWidget& below);
    // `window` shows in the player's place.
    void ShowInPlaceOfPlayer(QWidget& window);

    // The tag editor shows at the top left of the screen, and the name tools below it
    // where they would lie under it, in front.
    void ShowAbove(QWidget& editor, QWidget& tools);
    // The name tools back in the middle of the screen once the tag editor has gone.
    void CentreAgain(QWidget& tools);
    // The song search near the top left corner of the screen, in front.
    void ShowAtTopLeft(QWidget& window);

signals:
    // The player window was shown, hidden, minimised or restored: the play-list follows.
    void PlayerStateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& player_;
};

} // namespace zel
