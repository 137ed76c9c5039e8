#include "ui/controls/formframe.h"

#include <QPainter>

namespace zel {

FormFrame::FormFrame(const QString& caption, QWidget* parent)
    : QWidget(parent)
    , caption_(caption)
{
    // Frames lie over each other; the upper one must cover the lower one completely.
    setAutoFillBackground(true);
}

void FormFrame::SetCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void FormFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFontMetrics metrics(font());
    // The line runs through the middle of the caption's height.
    const int top = caption_.isEmpty() ? 0 : metrics.height() / 2;
    const QRect box(0, top, width() - 2, height() - top - 2);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(box);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(box.translated(1, 1));
    if (caption_.isEmpty())
        return;
    const int left = metrics.averageCharWidth();
    const QRect text(left, 0, metrics.horizontalAdvance(caption_) + 4, metrics.height());
    p.fillRect(text, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(text, Qt::AlignCenter, caption_);
}

} // namespace zel
