#include "desktop/windowdrag.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace zel {

namespace {

// Under Wayland a window cannot place itself: only the compositor's move serves.
bool OnlySystemMoves()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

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
        // An X11 window manager's move ends on the release of the left button, whichever
        // button started it: after a right or middle press the window would follow the
        // pointer until the next left click. Those buttons move the window here instead.
        QWindow* handle = window->windowHandle();
        usedSystemMove_ = handle && (press->button() == Qt::LeftButton || OnlySystemMoves()) &&
                          handle->startSystemMove();
        if (!usedSystemMove_) {
            dragging_ = true;
            dragButton_ = press->button();
            grabOffset_ = press->globalPosition().toPoint() - window->frameGeometry().topLeft();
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
