// CentreForm lives apart from the other helpers: it is the only one that needs the
// window system, and programs without windows (zelmp3-tool) then link Qt Core alone.

#include "platform/helpers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace zel {

void CentreForm(QWidget* window)
{
    if (!window)
        return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QPointF place =
        CentredPosition(area.width(), area.height(), window->width(), window->height());
    window->move(area.left() + static_cast<int>(std::lround(place.x())),
                 area.top() + static_cast<int>(std::lround(place.y())));
}

} // namespace zel
