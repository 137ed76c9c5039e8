#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>

class QWidget;

namespace zel {

// Puts a window that belongs just below another (the play-list below the player) inside
// the other's top-level window, for window systems where windows cannot place themselves
// (Wayland): there the compositor put the play-list wherever it liked, over the player
// too, and gave it the keyboard. Docked, it sits below the host's own area, overlapping it
// by `overlap` pixels, the host growing while it shows and shrinking when it hides; a drag
// of either skin moves both, and showing it leaves the keys where they were. The docked
// window keeps its controls and handlers; a move of it, meant for a window of its own,
// leaves it where it is. A child of the host.
class WindowDock : public QObject {
    Q_OBJECT
public:
    WindowDock(QWidget& host, QWidget& docked, int overlap);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fit();

    QWidget& host_;
    QWidget& docked_;
    QSize hostSize_; // the host's own size, without the docked window
    QPoint place_;   // the docked window's place in the host
};

} // namespace zel
