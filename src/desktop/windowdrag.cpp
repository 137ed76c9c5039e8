#include "desktop/windowdrag.h"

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
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        QWindow* handle = window->windowHandle();
        usedSystemMove_ = handle && handle->startSystemMove();
        if (!usedSystemMove_) {
            dragging_ = true;
            grabOffset_ = press->globalPosition().toPoint() - window->frameGeometry().topLeft();
        }
        return true;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            const auto* move = static_cast<QMouseEvent*>(event);
            window->move(move->globalPosition().toPoint() - grabOffset_);
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        if (dragging_) {
            const auto* release = static_cast<QMouseEvent*>(event);
            if (release->buttons() == Qt::NoButton)
                dragging_ = false;
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace zel
