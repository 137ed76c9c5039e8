#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

namespace zel {

// Moves a frameless window when its skin is pressed, whatever the button, until that
// button is released: for the left button the window system's own move where it offers
// one (the only way under Wayland, where every button uses it), else the window follows
// the pointer. Controls lying on the skin take their own presses and never start a move.
class WindowDrag : public QObject {
    Q_OBJECT
public:
    // Watches presses on `skin`; moves skin's top-level window.
    explicit WindowDrag(QWidget* skin);

    // Whether the last press was handed to the window system's move.
    bool UsedSystemMove() const { return usedSystemMove_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> skin_;
    QPoint grabOffset_; // where the drag holds the window, in its own coordinates
    Qt::MouseButton dragButton_ = Qt::NoButton;
    bool dragging_ = false;
    bool usedSystemMove_ = false;
};

} // namespace zel
