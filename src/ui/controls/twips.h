#pragma once

#include <QPoint>
#include <QRect>

namespace zel {

// Places and sizes are given in twips: 1440 to the inch, 15 to a pixel at 96 dpi.
inline constexpr int TwipsPerInch = 1440;

// The screen's twips per pixel in each direction (15 without a screen).
double TwipsPerPixelX();
double TwipsPerPixelY();

// Twips to pixels, to the nearest whole pixel.
int TwipsToPixelsX(double twips);
int TwipsToPixelsY(double twips);

// A rectangle given as left, top, width and height in twips.
QRect TwipsRect(double left, double top, double width, double height);

// Pixels to twips.
double PixelsToTwipsX(double pixels);
double PixelsToTwipsY(double pixels);

} // namespace zel
