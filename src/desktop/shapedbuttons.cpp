/*
 * Cuts a picture control to its picture's outline: pixels unlike the top-left one form a region,
 * which is scaled to the control's own pixels and set as its mask.
 */
#include "desktop/shapedbuttons.h"

#include "platform/formcontrols.h"

#include <QTransform>

#include <cmath>

namespace zel {

QRegion RegionFromPicture(const QImage& picture)
{
    QRegion region;
    if (picture.isNull())
        return region;
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // The comparison includes alpha, so a pixel of the same colour but another opacity still
    // belongs to the shape.
    const QRgb key = image.pixel(0, 0);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        bool open = false;
        int start = 0;
        // Column w lies outside the picture; it only closes a run that reaches the edge.
        for (int x = 0; x <= w; ++x) {
            if (x == w || row[x] == key) {
                if (open) {
                    // x is one past the run: start 2 and x 5 cover pixels 2 to 4.
                    region += QRect(start, y, x - start, 1);
                    open = false;
                }
            } else if (!open) {
                start = x;
                open = true;
            }
        }
    }
    return region;
}

bool ShapeControl(PictureBox& control)
{
    const QPixmap& picture = control.Picture();
    if (picture.isNull())
        return false;
    const qreal dpr = picture.devicePixelRatio();
    control.resize(picture.deviceIndependentSize().toSize());
    QRegion region = RegionFromPicture(picture.toImage());
    // A picture of one single colour gives no region; the control then stays a full rectangle.
    if (region.isEmpty()) {
        control.clearMask();
        return true;
    }
    if (dpr != 1.0) {
        // The picture holds device pixels; the control's mask is in its own pixels.
        QRegion logical;
        for (const QRect& r : region) {
            // Rounds outwards to keep partly covered pixels; right() is the last pixel inside,
            // hence the + 1. At ratio 2, device pixels 3 to 4 give left 1 and right 3.
            const int left = static_cast<int>(std::floor(r.left() / dpr));
            const int top = static_cast<int>(std::floor(r.top() / dpr));
            const int right = static_cast<int>(std::ceil((r.right() + 1) / dpr));
            const int bottom = static_cast<int>(std::ceil((r.bottom() + 1) / dpr));
            logical += QRect(left, top, right - left, bottom - top);
        }
        region = logical;
    }
    control.setMask(region);
    return true;
}

} // namespace zel
