#include "ui/controls/shapedbuttons.h"

#include "ui/controls/formcontrols.h"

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
    const QRgb key = image.pixel(0, 0);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        bool open = false;
        int start = 0;
        // Column w lies outside the picture; it only closes a run that reaches the edge.
        for (int x = 0; x <= w; ++x) {
            if (x == w || row[x] == key) {
                if (open) {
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

namespace {

// The picture with its key-coloured pixels made clear.
QImage WithKeyCleared(const QImage& picture)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] == key)
                row[x] = qRgba(0, 0, 0, 0);
        }
    }
    return image;
}

} // namespace

bool ShapeControl(PictureBox& control)
{
    const QPixmap& picture = control.Picture();
    if (picture.isNull())
        return false;
    const qreal dpr = picture.devicePixelRatio();
    control.resize(picture.deviceIndependentSize().toSize());
    const QImage image = picture.toImage();
    QRegion region = RegionFromPicture(image);
    if (region.isEmpty()) {
        control.clearMask();
        return true;
    }
    if (dpr != 1.0) {
        // The picture holds device pixels; the control's mask is in its own pixels, and
        // at a scale of 1.5 or 2 one of those covers several of the picture's. Rounded
        // outward, the mask takes every click on the drawn shape; what it lets show of
        // the key colour is cleared below.
        QRegion logical;
        for (const QRect& r : region) {
            const int left = static_cast<int>(std::floor(r.left() / dpr));
            const int top = static_cast<int>(std::floor(r.top() / dpr));
            const int right = static_cast<int>(std::ceil((r.right() + 1) / dpr));
            const int bottom = static_cast<int>(std::ceil((r.bottom() + 1) / dpr));
            logical += QRect(left, top, right - left, bottom - top);
        }
        region = logical;
    }
    control.setMask(region);
    // The skin shows through the clear pixels to the device pixel, at any scale, where
    // the mask alone would leave a key-coloured fringe round the shape.
    control.SetPicture(QPixmap::fromImage(WithKeyCleared(image)));
    return true;
}

} // namespace zel
