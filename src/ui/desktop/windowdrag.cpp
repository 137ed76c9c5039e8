#include "ui/desktop/windowdrag.h"

#include "desktop/windowsystem.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace zel {

WindowDrag::WindowDrag(QWidget* skin)
    : QObject(skin)
    , skin_(skin)
{
    skin->installEventFilter(this);
}

bool WindowDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != skin_)
        return false;
    QWidget* window = skin_->window();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: { // a press soon after a click is a press too
        if (dragging_)
            return true; // another button during a drag: the drag goes on
        auto* press = static_cast<QMouseEvent*>(event);
        // Where the press lies in the (frameless) window, and so where the window is: the
        // press's place on the screen comes from the window system with the event, while
        // Qt's own idea of the window's place can be stale. Under X11, just after a
        // window was mapped, Qt may still take it to be at 0,0 when the window manager
        // put it elsewhere; the system move, which starts from Qt's idea, would then
        // throw the window across the screen.
        const QPoint inWindow = skin_->mapTo(window, press->position().toPoint());
        const bool placeKnown =
            window->geometry().topLeft() == press->globalPosition().toPoint() - inWindow;
        // An X11 window manager's move ends on the release of the left button, whichever
        // button started it: after a right or middle press the window would follow the
        // pointer until the next left click. Those buttons move the window here instead.
        QWindow* handle = window->windowHandle();
        // Where a window cannot place itself, only the compositor's move serves.
        usedSystemMove_ =
            handle &&
            (!WindowsPlaceThemselves() || (press->button() == Qt::LeftButton && placeKnown)) &&
            handle->startSystemMove();
        if (!usedSystemMove_) {
            dragging_ = true;
            dragButton_ = press->button();
            grabOffset_ = inWindow;
        }
        return true;
    }
    case QEvent::MouseMove: {
        if (!dragging_)
            return false;
        const auto* move = static_cast<QMouseEvent*>(event);
        if (!move->buttons().testFlag(dragButton_)) {
            dragging_ = false; // the release went elsewhere; a move without it is no drag
            return false;
        }
        window->move(move->globalPosition().toPoint() - grabOffset_);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!dragging_)
            return false;
        if (static_cast<QMouseEvent*>(event)->button() == dragButton_)
            dragging_ = false;
        return true;
    default:
        return false;
    }
}

} // namespace zel
