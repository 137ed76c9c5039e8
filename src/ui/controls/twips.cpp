/*
 * Converts between twips and screen pixels, separately across and down. Every conversion goes
 * through Ratio, which asks the primary screen for its logical dpi on each call, so no ratio is
 * cached and a changed dpi counts from the next call.
 */
#include "ui/controls/twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace zel {

namespace {

constexpr double DefaultTwipsPerPixel = 15.0;

double Ratio(bool horizontal)
{
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    if (!screen)
        return DefaultTwipsPerPixel;
    const double dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    // Negated so that a NaN dpi is turned away along with zero and negative ones.
    if (!(dpi > 0))
        return DefaultTwipsPerPixel;
    return TwipsPerInch / dpi;
}

} // namespace

double TwipsPerPixelX()
{
    return Ratio(true);
}

double TwipsPerPixelY()
{
    return Ratio(false);
}

int TwipsToPixelsX(double twips)
{
    return static_cast<int>(std::lround(twips / TwipsPerPixelX()));
}

int TwipsToPixelsY(double twips)
{
    return static_cast<int>(std::lround(twips / TwipsPerPixelY()));
}

QRect TwipsRect(double left, double top, double width, double height)
{
    // Place and size are rounded separately: at 15 twips per pixel, left 8 and width 8 give 1 and
    // 1.
    return QRect(TwipsToPixelsX(left), TwipsToPixelsY(top), TwipsToPixelsX(width),
                 TwipsToPixelsY(height));
}

double PixelsToTwipsX(double pixels)
{
    return pixels * TwipsPerPixelX();
}

double PixelsToTwipsY(double pixels)
{
    return pixels * TwipsPerPixelY();
}

} // namespace zel
