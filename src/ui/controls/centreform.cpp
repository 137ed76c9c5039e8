/*
 * Centres a window on its own screen, or on the primary one when it has none; without a window or
 * a screen nothing moves.
 */
#include "ui/controls/centreform.h"

#include "base/helpers.h"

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
    // The centred place is worked out from sizes alone, so the screen's origin is added: on a
    // monitor that begins at x = 1920, the offset counts from there.
    window->move(area.left() + static_cast<int>(std::lround(place.x())),
                 area.top() + static_cast<int>(std::lround(place.y())));
}

void CentreOnScreen(QWidget* window)
{
    if (!window)
        return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect place(QPoint(0, 0), window->size());
    place.moveCenter(screen->geometry().center());
    window->move(place.topLeft());
}

} // namespace zel
