#include "ui/skins/skins.h"

#include <QConicalGradient>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRadialGradient>

#include <array>
#include <cmath>
#include <numbers>

namespace zel {

namespace {

// The scheme: green (#00FF00) text on black, with the panels in deep greens so the
// text stays the brightest thing on the window.
const QColor kGreen(0, 255, 0);
const QColor kPlateTop(20, 34, 20);
const QColor kPlateBottom(6, 11, 6);
const QColor kRimLight(70, 200, 70);
const QColor kRimMid(24, 100, 24);
const QColor kRimDark(6, 36, 6);
const QColor kScreen(0, 0, 0);
// The floor of the recess behind the play buttons. The button pictures blend their
// edges into it, so it is one flat colour.
const QColor kDeckFloor(7, 16, 7);

QColor WithAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

QImage Canvas(QSize logical, qreal dpr, QImage::Format format, const QColor& fill)
{
    QImage image(qRound(logical.width() * dpr), qRound(logical.height() * dpr), format);
    image.setDevicePixelRatio(dpr);
    image.fill(fill);
    return image;
}

// The lettering painted into the skin pictures, sized in pixels of the picture; the
// controls' fonts are SkinFont's.
QFont PaintedFont(int pixelSize, bool bold, bool italic = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// A sunken area: a darker floor under a rim that is in shadow at the top and catches
// the light at the bottom.
void Recess(QPainter& p, const QRectF& r, qreal radius, const QBrush& floor)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, floor);

    QLinearGradient rim(r.topLeft(), r.bottomLeft());
    rim.setColorAt(0.0, QColor(0, 0, 0));
    rim.setColorAt(0.6, QColor(10, 40, 10));
    rim.setColorAt(1.0, QColor(60, 170, 60));
    p.strokePath(path, QPen(QBrush(rim), 1.0));

    // The inner shadow under the top edge.
    QPainterPath inner;
    inner.addRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    QLinearGradient shade(r.topLeft(), r.topLeft() + QPointF(0, 6));
    shade.setColorAt(0.0, QColor(0, 0, 0, 200));
    shade.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.strokePath(inner, QPen(QBrush(shade), 1.0));
}

// A raised plate: lit from above, with a bright top edge and a dark foot.
void Raised(QPainter& p, const QRectF& r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    QLinearGradient face(r.topLeft(), r.bottomLeft());
    face.setColorAt(0.0, QColor(30, 60, 30));
    face.setColorAt(0.5, QColor(14, 30, 14));
    face.setColorAt(1.0, QColor(8, 18, 8));
    p.fillPath(path, face);
    QLinearGradient rim(r.topLeft(), r.bottomLeft());
    rim.setColorAt(0.0, kRimLight);
    rim.setColorAt(0.5, kRimMid);
    rim.setColorAt(1.0, kRimDark);
    p.strokePath(path, QPen(QBrush(rim), 1.0));
    // The drop shadow below the plate.
    p.setPen(QPen(QColor(0, 0, 0, 160), 1.0));
    p.drawLine(QPointF(r.left() + radius, r.bottom() + 1),
               QPointF(r.right() - radius, r.bottom() + 1));
}

void Screw(QPainter& p, QPointF centre)
{
    QRadialGradient head(centre - QPointF(1.2, 1.2), 5.0);
    head.setColorAt(0.0, QColor(110, 190, 110));
    head.setColorAt(0.5, QColor(40, 90, 40));
    head.setColorAt(1.0, QColor(8, 24, 8));
    p.setPen(QPen(QColor(0, 0, 0), 1.0));
    p.setBrush(head);
    p.drawEllipse(centre, 3.6, 3.6);
    p.setPen(QPen(QColor(4, 14, 4), 1.0));
    p.drawLine(centre + QPointF(-2.2, 1.4), centre + QPointF(2.2, -1.4));
    p.setBrush(Qt::NoBrush);
}

// Text drawn as an outline filled with a bright-to-deep green, with a soft glow behind.
void GlowText(QPainter& p, const QPointF& baseline, const QFont& font, const QString& text,
              qreal height, int glow)
{
    QPainterPath path;
    path.addText(baseline, font, text);
    for (int i = 3; i >= 1; --i)
        p.strokePath(path, QPen(WithAlpha(kGreen, glow / i), i * 2.0, Qt::SolidLine, Qt::RoundCap,
                                Qt::RoundJoin));
    QLinearGradient fill(baseline - QPointF(0, height), baseline);
    fill.setColorAt(0.0, QColor(200, 255, 200));
    fill.setColorAt(0.45, QColor(60, 255, 60));
    fill.setColorAt(1.0, QColor(0, 150, 0));
    p.fillPath(path, fill);
}

// Text of the skin itself (not of a control), centred on a point, in a dim green.
void EtchedText(QPainter& p, const QPointF& centre, const QFont& font, const QString& text,
                const QColor& colour)
{
    QFontMetricsF metrics(font);
    const QPointF origin(centre.x() - metrics.horizontalAdvance(text) / 2,
                         centre.y() + (metrics.ascent() - metrics.descent()) / 2);
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 200));
    p.drawText(origin + QPointF(0, 1), text);
    p.setPen(colour);
    p.drawText(origin, text);
}

// The face plate of a skin: a rounded plate in a black frame, with a faint brushed
// grain and a sheen from the top left.
void FacePlate(QPainter& p, QSizeF size)
{
    const QRectF plate(3.5, 3.5, size.width() - 7, size.height() - 7);
    QPainterPath path;
    path.addRoundedRect(plate, 16, 16);

    QLinearGradient face(plate.topLeft(), plate.bottomLeft());
    face.setColorAt(0.0, kPlateTop);
    face.setColorAt(1.0, kPlateBottom);
    p.fillPath(path, face);

    p.save();
    p.setClipPath(path);
    for (qreal y = plate.top() + 1.5; y < plate.bottom(); y += 2)
        p.fillRect(QRectF(plate.left(), y, plate.width(), 1), QColor(0, 0, 0, 22));
    QRadialGradient sheen(plate.topLeft() + QPointF(plate.width() * 0.2, 0), plate.width() * 0.8);
    sheen.setColorAt(0.0, QColor(120, 255, 120, 26));
    sheen.setColorAt(1.0, QColor(120, 255, 120, 0));
    p.fillPath(path, sheen);
    p.restore();

    QLinearGradient rim(plate.topLeft(), plate.bottomLeft());
    rim.setColorAt(0.0, kRimLight);
    rim.setColorAt(0.35, kRimMid);
    rim.setColorAt(1.0, kRimDark);
    p.strokePath(path, QPen(QBrush(rim), 2.0));
    QPainterPath inner;
    inner.addRoundedRect(plate.adjusted(2, 2, -2, -2), 14, 14);
    p.strokePath(inner, QPen(QColor(0, 0, 0, 150), 1.0));
}

// A stylised waveform, used as a thin ornament along free edges.
void Waveform(QPainter& p, const QRectF& band, const QColor& colour, qreal cycles)
{
    QPainterPath wave;
    const int steps = qMax(2, qRound(band.width()));
    for (int i = 0; i <= steps; ++i) {
        const qreal t = qreal(i) / steps;
        const qreal envelope = std::sin(t * std::numbers::pi);
        const qreal y = band.center().y() - band.height() / 2 * envelope *
                                                std::sin(t * cycles * 2 * std::numbers::pi) *
                                                (0.55 + 0.45 * std::sin(t * 7.3));
        const QPointF point(band.left() + t * band.width(), y);
        if (i == 0)
            wave.moveTo(point);
        else
            wave.lineTo(point);
    }
    p.strokePath(wave, QPen(WithAlpha(colour, colour.alpha() / 3), 3.0, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
    p.strokePath(wave, QPen(colour, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void DrawPlayer(QPainter& p)
{
    FacePlate(p, PlayerSkinSize);
    for (QPointF at : {QPointF(15, 15), QPointF(475, 15), QPointF(15, 303), QPointF(475, 303)})
        Screw(p, at);

    // The wordmark in the free band above the controls.
    GlowText(p, QPointF(28, 29), PaintedFont(19, true, true), QStringLiteral("ZEL Mp3"), 15, 50);
    Waveform(p, QRectF(118, 12, 280, 18), QColor(0, 255, 0, 90), 9);

    // The deck of play buttons, the time window, the folder key and the window keys.
    Recess(p, QRectF(41.5, 41.5, 117, 30), 9, kDeckFloor);
    QRadialGradient lcd(QPointF(240.5, 56), 60);
    lcd.setColorAt(0.0, QColor(6, 34, 6));
    lcd.setColorAt(1.0, QColor(1, 6, 1));
    Recess(p, QRectF(185.5, 37.5, 110, 37), 6, lcd);
    Raised(p, QRectF(329.5, 44.5, 78, 24), 11);
    Raised(p, QRectF(415.5, 34.5, 62, 26), 9);

    // The screen holding the title line, the bars and the song list.
    Recess(p, QRectF(26.5, 75.5, 441, 221), 6, kScreen);
    p.setPen(QPen(QColor(20, 70, 20), 1.0));
    p.drawLine(QPointF(29, 98.5), QPointF(465, 98.5));
    p.drawLine(QPointF(29, 110.5), QPointF(465, 110.5));

    // A volume wedge beside the volume bar: loud at the top, where the bar starts.
    QPainterPath wedge;
    wedge.moveTo(471, 116);
    wedge.lineTo(481, 116);
    wedge.lineTo(476.5, 288);
    wedge.closeSubpath();
    QLinearGradient wedgeFill(QPointF(0, 116), QPointF(0, 288));
    wedgeFill.setColorAt(0.0, QColor(0, 200, 0, 140));
    wedgeFill.setColorAt(1.0, QColor(0, 90, 0, 40));
    p.fillPath(wedge, wedgeFill);

    // A speaker grille and the formats, in the free band below the screen.
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 24; ++col) {
            const QPointF at(34 + col * 6 + row * 3, 303 + row * 5);
            p.setBrush(QColor(40, 120, 40, 150));
            p.drawEllipse(at + QPointF(0, 0.6), 1.7, 1.7);
            p.setBrush(QColor(0, 0, 0));
            p.drawEllipse(at, 1.5, 1.5);
        }
    p.setBrush(Qt::NoBrush);
    EtchedText(p, QPointF(400, 306), PaintedFont(9, true),
               QStringLiteral("MP3 \u00b7 WAV \u00b7 WMA"), QColor(50, 160, 50));
}

void Speaker(QPainter& p, QPointF c, qreal r)
{
    // Sound waves on both sides.
    for (int i = 1; i <= 3; ++i) {
        const qreal rr = r + 14 * i;
        const QRectF box(c.x() - rr, c.y() - rr, rr * 2, rr * 2);
        const QPen pen(QColor(0, 255, 0, 150 - i * 35), 3.0, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawArc(box, -35 * 16, 70 * 16);
        p.drawArc(box, 145 * 16, 70 * 16);
    }
    p.setPen(Qt::NoPen);

    // Frame, surround, cone and dust cap.
    QRadialGradient frame(c - QPointF(r * 0.3, r * 0.3), r * 1.3);
    frame.setColorAt(0.0, QColor(90, 170, 90));
    frame.setColorAt(0.6, QColor(20, 70, 20));
    frame.setColorAt(1.0, QColor(4, 20, 4));
    p.setBrush(frame);
    p.drawEllipse(c, r, r);
    p.setBrush(QColor(0, 0, 0));
    p.drawEllipse(c, r * 0.9, r * 0.9);
    QRadialGradient surround(c, r * 0.86);
    surround.setColorAt(0.80, QColor(10, 30, 10));
    surround.setColorAt(0.90, QColor(40, 110, 40));
    surround.setColorAt(1.00, QColor(6, 20, 6));
    p.setBrush(surround);
    p.drawEllipse(c, r * 0.86, r * 0.86);
    QRadialGradient cone(c, r * 0.72);
    cone.setColorAt(0.0, QColor(0, 0, 0));
    cone.setColorAt(0.35, QColor(8, 30, 8));
    cone.setColorAt(1.0, QColor(24, 80, 24));
    p.setBrush(cone);
    p.drawEllipse(c, r * 0.72, r * 0.72);
    // Rings on the cone.
    p.setBrush(Qt::NoBrush);
    for (qreal k : {0.62, 0.5}) {
        p.setPen(QPen(QColor(0, 200, 0, 45), 1.0));
        p.drawEllipse(c, r * k, r * k);
    }
    p.setPen(Qt::NoPen);
    QRadialGradient cap(c - QPointF(r * 0.08, r * 0.1), r * 0.26);
    cap.setColorAt(0.0, QColor(190, 255, 190));
    cap.setColorAt(0.3, QColor(40, 220, 40));
    cap.setColorAt(1.0, QColor(0, 70, 0));
    p.setBrush(cap);
    p.drawEllipse(c, r * 0.24, r * 0.24);
    p.setBrush(Qt::NoBrush);

    // Mounting bolts on the frame.
    for (int i = 0; i < 8; ++i) {
        const qreal a = (i * 45 + 22.5) * std::numbers::pi / 180;
        Screw(p, c + QPointF(std::cos(a), std::sin(a)) * (r * 0.95));
    }
}

// A beamed pair of notes (two heads, two stems and a beam) in a box.
QPainterPath NotePair(const QRectF& box)
{
    const qreal w = box.width();
    const qreal h = box.height();
    QPainterPath notes;
    auto head = [&](qreal cx, qreal cy) {
        QPainterPath e;
        e.addEllipse(QPointF(0, 0), w * 0.17, h * 0.115);
        QTransform t;
        t.translate(box.left() + cx * w, box.top() + cy * h);
        t.rotate(-22);
        notes.addPath(t.map(e));
    };
    head(0.23, 0.82);
    head(0.75, 0.72);
    const qreal stem = w * 0.075;
    // The stems end inside the beam, so its slope leaves no corner standing out.
    notes.addRect(QRectF(box.left() + w * 0.33, box.top() + h * 0.24, stem, h * 0.56));
    notes.addRect(QRectF(box.left() + w * 0.85, box.top() + h * 0.14, stem, h * 0.56));
    QPainterPath beam;
    beam.moveTo(box.left() + w * 0.33, box.top() + h * 0.18);
    beam.lineTo(box.left() + w * 0.85 + stem, box.top() + h * 0.08);
    beam.lineTo(box.left() + w * 0.85 + stem, box.top() + h * 0.26);
    beam.lineTo(box.left() + w * 0.33, box.top() + h * 0.36);
    beam.closeSubpath();
    notes.addPath(beam);
    notes.setFillRule(Qt::WindingFill);
    return notes.simplified();
}

void FillNotes(QPainter& p, const QRectF& box, int alpha)
{
    const QPainterPath notes = NotePair(box);
    p.strokePath(
        notes, QPen(QColor(0, 255, 0, alpha / 4), 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0.0, QColor(160, 255, 160, alpha));
    fill.setColorAt(1.0, QColor(0, 150, 0, alpha));
    p.fillPath(notes, fill);
}

void DrawSplash(QPainter& p)
{
    const QSizeF size = SplashSkinSize;
    p.fillRect(QRectF(QPointF(0, 0), size), QColor(0, 0, 0));
    FacePlate(p, size);

    // A deep screen behind the artwork, glowing from the speaker outward.
    QRadialGradient glow(QPointF(193, 250), 190);
    glow.setColorAt(0.0, QColor(10, 60, 10));
    glow.setColorAt(1.0, QColor(0, 0, 0));
    Recess(p, QRectF(24.5, 124.5, 337, 278), 10, glow);

    GlowText(p, QPointF(193 - 97, 64), PaintedFont(44, true, true), QStringLiteral("ZEL Mp3"), 34,
             70);

    Speaker(p, QPointF(193, 252), 86);
    FillNotes(p, QRectF(44, 138, 46, 56), 220);
    FillNotes(p, QRectF(300, 150, 34, 42), 170);
    FillNotes(p, QRectF(318, 312, 24, 30), 120);

    // A spectrum across the foot of the screen.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 31; ++i) {
        const qreal t = i / 30.0;
        const qreal level = 0.25 + 0.75 * std::fabs(std::sin(t * 9.1) * std::cos(t * 3.7 + 0.4));
        const qreal barHeight = 4 + level * 26;
        const QRectF bar(34 + i * 10.3, 396 - barHeight, 7, barHeight);
        QLinearGradient fill(bar.bottomLeft(), QPointF(bar.left(), 366));
        fill.setColorAt(0.0, QColor(0, 110, 0, 200));
        fill.setColorAt(1.0, QColor(140, 255, 140, 230));
        p.fillRect(bar, fill);
        p.fillRect(QRectF(bar.left(), bar.top() - 3, 7, 1.5), QColor(0, 255, 0, 160));
    }

    // The channel of the progress bar. Its rim stays dim: the version and status labels
    // overlap it.
    p.setPen(QPen(QColor(24, 90, 24), 1.0));
    p.setBrush(QColor(0, 0, 0));
    p.drawRoundedRect(QRectF(69.5, 429.5, 250, 21), 2, 2);
    p.setBrush(Qt::NoBrush);

    EtchedText(p, QPointF(193, 500), PaintedFont(10, true),
               QStringLiteral("MP3 \u00b7 WAV \u00b7 WMA"), QColor(50, 160, 50));
    for (QPointF at : {QPointF(15, 15), QPointF(371, 15), QPointF(15, 511), QPointF(371, 511)})
        Screw(p, at);
}

void DrawNameTools(QPainter& p)
{
    FacePlate(p, NameToolsSkinSize);
    for (QPointF at : {QPointF(15, 15), QPointF(527, 15), QPointF(15, 259), QPointF(527, 259)})
        Screw(p, at);
    GlowText(p, QPointF(34, 21), PaintedFont(15, true, true), QStringLiteral("Mp3 Tools"), 12, 45);
    Waveform(p, QRectF(130, 9, 370, 14), QColor(0, 255, 0, 80), 11);
    // The panel of the controls lies in this recess.
    Recess(p, QRectF(28.5, 26.5, 490, 224), 5, kScreen);
    EtchedText(p, QPointF(271, 260), PaintedFont(9, true),
               QStringLiteral("RENAME \u00b7 MOVE \u00b7 TAG"), QColor(50, 160, 50));
}

void DrawSongSearch(QPainter& p)
{
    FacePlate(p, SongSearchSkinSize);
    for (QPointF at : {QPointF(15, 177), QPointF(475, 177)})
        Screw(p, at);
    GlowText(p, QPointF(28, 21), PaintedFont(14, true, true), QStringLiteral("Search Song"), 11,
             45);
    Waveform(p, QRectF(135, 8, 290, 14), QColor(0, 255, 0, 80), 8);
    Raised(p, QRectF(458.5, 6.5, 26, 20), 8); // under the close label
    // The result list above the search text, in one screen.
    Recess(p, QRectF(26.5, 27.5, 439, 139), 5, kScreen);
    p.setPen(QPen(QColor(20, 70, 20), 1.0));
    p.drawLine(QPointF(29, 143.5), QPointF(463, 143.5));
    EtchedText(p, QPointF(245, 178), PaintedFont(9, true), QStringLiteral("FIND \u00b7 PLAY"),
               QColor(50, 160, 50));
}

// A speaker grille of two staggered rows of holes, starting at a point.
void Grille(QPainter& p, QPointF start, int columns)
{
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < columns; ++col) {
            const QPointF at(start.x() + col * 6 + row * 3, start.y() + row * 5);
            p.setBrush(QColor(40, 120, 40, 150));
            p.drawEllipse(at + QPointF(0, 0.6), 1.7, 1.7);
            p.setBrush(QColor(0, 0, 0));
            p.drawEllipse(at, 1.5, 1.5);
        }
    p.setBrush(Qt::NoBrush);
}

void Corners(QPainter& p, QSizeF size)
{
    const qreal right = size.width() - 15;
    const qreal bottom = size.height() - 15;
    for (QPointF at :
         {QPointF(15, 15), QPointF(right, 15), QPointF(15, bottom), QPointF(right, bottom)})
        Screw(p, at);
}

// The folder chooser: a black well for the tree and its tools, a title above it.
void DrawChooser(QPainter& p)
{
    const QSizeF size = ChooserSkinSize;
    FacePlate(p, size);
    Corners(p, size);
    GlowText(p, QPointF(30, 21), PaintedFont(14, true, true), QStringLiteral("Mp3 Folder"), 11, 45);
    Waveform(p, QRectF(124, 8, 206, 14), QColor(0, 255, 0, 80), 7);
    Recess(p, QRectF(27.5, 25.5, 312, 141), 5, kScreen);
    Grille(p, QPointF(34, 174), 18);
    EtchedText(p, QPointF(282, 178), PaintedFont(9, true),
               QStringLiteral("MP3 \u00b7 WAV \u00b7 WMA"), QColor(50, 160, 50));
}

// A gear with rounded teeth, as the sign of settings.
QPainterPath Gear(QPointF centre, qreal outer, qreal inner, int teeth)
{
    QPainterPath gear;
    for (int i = 0; i < teeth * 4; ++i) {
        const qreal angle = i * std::numbers::pi * 2 / (teeth * 4);
        const qreal radius = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
        const QPointF point = centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
        if (i == 0)
            gear.moveTo(point);
        else
            gear.lineTo(point);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(centre, inner * 0.42, inner * 0.42);
    return gear.subtracted(hole);
}

// The options window: a flat panel behind the check boxes (they take its colour), a
// gear beside it and a key plate under the "OK" label.
void DrawOptions(QPainter& p)
{
    const QSizeF size = OptionsSkinSize;
    FacePlate(p, size);
    Corners(p, size);
    GlowText(p, QPointF(30, 24), PaintedFont(15, true, true), QStringLiteral("Options"), 12, 45);
    Waveform(p, QRectF(104, 10, 250, 16), QColor(0, 255, 0, 80), 8);
    Recess(p, QRectF(28.5, 32.5, 244, 58), 6, kDeckFloor);

    const QPainterPath gear = Gear(QPointF(398, 84), 40, 32, 10);
    p.strokePath(gear,
                 QPen(QColor(0, 255, 0, 40), 5.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QLinearGradient metal(QPointF(0, 44), QPointF(0, 124));
    metal.setColorAt(0.0, QColor(60, 170, 60));
    metal.setColorAt(1.0, QColor(10, 50, 10));
    p.fillPath(gear, metal);
    p.strokePath(gear, QPen(QColor(0, 0, 0, 180), 1.0));
    const QPainterPath small = Gear(QPointF(330, 114), 19, 15, 8);
    p.fillPath(small, metal);
    p.strokePath(small, QPen(QColor(0, 0, 0, 180), 1.0));

    Raised(p, QRectF(32.5, 144.5, 424, 24), 11);
}

// The about window: a black well for the note and the version line.
void DrawAbout(QPainter& p)
{
    const QSizeF size = AboutSkinSize;
    FacePlate(p, size);
    Corners(p, size);
    GlowText(p, QPointF(30, 22), PaintedFont(14, true, true), QStringLiteral("About ZEL Mp3"), 11,
             45);
    Waveform(p, QRectF(150, 8, 180, 14), QColor(0, 255, 0, 80), 6);
    Recess(p, QRectF(27.5, 27.5, 313, 139), 5, kScreen);
    Grille(p, QPointF(34, 176), 18);
    FillNotes(p, QRectF(300, 168, 16, 18), 160);
}

// One frame of the chooser's animation: a record turning, its label's mark and the
// sheen on the grooves a third of a turn further in each frame.
void DrawRecordFrame(QPainter& p, int frame)
{
    const QPointF c(16.5, 16.5);
    const qreal turn = frame * 120.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(4, 10, 4));
    p.drawEllipse(c, 15.5, 15.5);
    p.setBrush(Qt::NoBrush);
    for (qreal r = 6.5; r < 15; r += 1.5) {
        p.setPen(QPen(QColor(0, 90, 0, 90), 0.6));
        p.drawEllipse(c, r, r);
    }
    // The sheen: two opposite bright sectors of the grooves.
    QConicalGradient sheen(c, -turn);
    sheen.setColorAt(0.00, QColor(120, 255, 120, 170));
    sheen.setColorAt(0.08, QColor(120, 255, 120, 0));
    sheen.setColorAt(0.42, QColor(120, 255, 120, 0));
    sheen.setColorAt(0.50, QColor(120, 255, 120, 170));
    sheen.setColorAt(0.58, QColor(120, 255, 120, 0));
    sheen.setColorAt(0.92, QColor(120, 255, 120, 0));
    sheen.setColorAt(1.00, QColor(120, 255, 120, 170));
    QPainterPath grooves;
    grooves.addEllipse(c, 15, 15);
    grooves.addEllipse(c, 6, 6);
    p.fillPath(grooves, sheen);
    p.setPen(QPen(QColor(0, 160, 0), 1.0));
    p.drawEllipse(c, 15.5, 15.5);

    QRadialGradient label(c - QPointF(1, 1), 6);
    label.setColorAt(0.0, QColor(150, 255, 150));
    label.setColorAt(1.0, QColor(0, 150, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(label);
    p.drawEllipse(c, 5.5, 5.5);
    const qreal a = (turn - 90) * std::numbers::pi / 180;
    p.setBrush(QColor(0, 40, 0));
    p.drawEllipse(c + QPointF(std::cos(a), std::sin(a)) * 3.4, 1.3, 1.3);
    p.setBrush(QColor(0, 0, 0));
    p.drawEllipse(c, 1.2, 1.2);
    p.setBrush(Qt::NoBrush);
}

// The desktop picture: a small screen on its stand.
void DrawDesktop(QPainter& p)
{
    QLinearGradient rim(QPointF(0, 4), QPointF(0, 24));
    rim.setColorAt(0.0, QColor(90, 230, 90));
    rim.setColorAt(1.0, QColor(20, 100, 20));
    QPainterPath frame;
    frame.addRoundedRect(QRectF(3.5, 4.5, 26, 19), 2.5, 2.5);
    p.fillPath(frame, QColor(10, 30, 10));
    p.strokePath(frame, QPen(QBrush(rim), 1.6));
    QLinearGradient screen(QPointF(0, 7), QPointF(0, 21));
    screen.setColorAt(0.0, QColor(20, 120, 20));
    screen.setColorAt(1.0, QColor(0, 40, 0));
    p.fillRect(QRectF(6, 7, 21, 14), screen);
    // Three icons on the screen.
    for (int i = 0; i < 3; ++i)
        p.fillRect(QRectF(8, 8.5 + i * 4, 3, 2.5), QColor(160, 255, 160));
    p.fillRect(QRectF(13.5, 24, 6, 3), QColor(30, 130, 30));
    QPainterPath base;
    base.addRoundedRect(QRectF(9.5, 26.5, 14, 3), 1.2, 1.2);
    p.fillPath(base, rim);
}

void DrawFolderIcon(QPainter& p, qreal s, bool open)
{
    const qreal u = s / 16;
    QPainterPath back;
    back.moveTo(1 * u, 3 * u);
    back.lineTo(6 * u, 3 * u);
    back.lineTo(7.5 * u, 4.5 * u);
    back.lineTo(15 * u, 4.5 * u);
    back.lineTo(15 * u, 13.5 * u);
    back.lineTo(1 * u, 13.5 * u);
    back.closeSubpath();
    p.fillPath(back, QColor(0, 140, 0));
    p.strokePath(back, QPen(QColor(0, 60, 0), u * 0.8));
    QPainterPath front;
    if (open) {
        front.moveTo(3 * u, 7 * u);
        front.lineTo(16 * u, 7 * u);
        front.lineTo(14 * u, 13.5 * u);
        front.lineTo(1 * u, 13.5 * u);
    } else {
        front.addRect(QRectF(1 * u, 6 * u, 14 * u, 7.5 * u));
    }
    front.closeSubpath();
    QLinearGradient fill(QPointF(0, 6 * u), QPointF(0, 13.5 * u));
    fill.setColorAt(0.0, open ? QColor(170, 255, 170) : QColor(80, 230, 80));
    fill.setColorAt(1.0, QColor(0, 170, 0));
    p.fillPath(front, fill);
    p.strokePath(front, QPen(QColor(0, 60, 0), u * 0.8));
}

void DrawPlaylist(QPainter& p)
{
    const QSizeF size = PlaylistSkinSize;
    FacePlate(p, size);
    for (QPointF at : {QPointF(15, 15), QPointF(475, 15), QPointF(15, 177), QPointF(475, 177)})
        Screw(p, at);

    // The title in the band above the panel, with the waveform ornament beside it.
    GlowText(p, QPointF(30, 21), PaintedFont(15, true, true), QStringLiteral("PlayList"), 12, 50);
    Waveform(p, QRectF(112, 8, 250, 14), QColor(0, 255, 0, 80), 7);

    // The recess under the black panel of the lists and the status line.
    Recess(p, QRectF(27.5, 25.5, 438, 142), 5, kScreen);
    // A grille and the hints of the keys, in the band below the panel.
    p.setPen(Qt::NoPen);
    for (int col = 0; col < 16; ++col) {
        const QPointF at(36 + col * 6, 178);
        p.setBrush(QColor(40, 120, 40, 150));
        p.drawEllipse(at + QPointF(0, 0.6), 1.7, 1.7);
        p.setBrush(QColor(0, 0, 0));
        p.drawEllipse(at, 1.5, 1.5);
    }
    p.setBrush(Qt::NoBrush);
    EtchedText(p, QPointF(300, 178), PaintedFont(9, true),
               QStringLiteral("Double-click Play \u00b7 Del Remove \u00b7 Right-click Menu"),
               QColor(50, 160, 50));
}

// The button shapes in the 16 x 16 (Pause 14 x 16) box, clear of the top-left corner.
QPainterPath ButtonShape(ButtonKind kind)
{
    QPainterPath path;
    auto triangle = [&path](QPointF tip, qreal baseX, qreal top, qreal bottom) {
        QPainterPath t;
        t.moveTo(tip);
        t.lineTo(baseX, top);
        t.lineTo(baseX, bottom);
        t.closeSubpath();
        path.addPath(t);
    };
    switch (kind) {
    case ButtonKind::Prev:
        path.addRoundedRect(QRectF(1.5, 2.5, 2.6, 11), 0.6, 0.6);
        triangle(QPointF(3.4, 8), 9.4, 2.5, 13.5);
        triangle(QPointF(8.8, 8), 14.8, 2.5, 13.5);
        break;
    case ButtonKind::Play:
        triangle(QPointF(14.5, 8), 3, 1.5, 14.5);
        break;
    case ButtonKind::Pause:
        path.addRoundedRect(QRectF(2, 1.5, 3.5, 13), 0.8, 0.8);
        path.addRoundedRect(QRectF(8.5, 1.5, 3.5, 13), 0.8, 0.8);
        break;
    case ButtonKind::Stop:
        path.addRoundedRect(QRectF(2.5, 2.5, 11, 11), 1.5, 1.5);
        break;
    case ButtonKind::Next:
        path.addRoundedRect(QRectF(11.9, 2.5, 2.6, 11), 0.6, 0.6);
        triangle(QPointF(12.6, 8), 6.6, 2.5, 13.5);
        triangle(QPointF(7.2, 8), 1.2, 2.5, 13.5);
        break;
    }
    path.setFillRule(Qt::WindingFill);
    return path.simplified();
}

QPixmap IconPixmap(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const qreal rim = qMax<qreal>(1.0, s / 24);
    const QRectF tile(rim / 2, rim / 2, s - rim, s - rim);
    QPainterPath path;
    path.addRoundedRect(tile, s * 0.2, s * 0.2);
    QRadialGradient back(QPointF(s * 0.45, s * 0.4), s * 0.7);
    back.setColorAt(0.0, QColor(12, 50, 12));
    back.setColorAt(1.0, QColor(0, 0, 0));
    p.fillPath(path, back);
    QLinearGradient edge(tile.topLeft(), tile.bottomLeft());
    edge.setColorAt(0.0, QColor(90, 255, 90));
    edge.setColorAt(1.0, QColor(0, 120, 0));
    p.strokePath(path, QPen(QBrush(edge), rim));
    // Small sizes get a fuller glyph so the notes still read.
    const qreal margin = s >= 32 ? s * 0.2 : s * 0.14;
    const QRectF box(margin, margin, s - 2 * margin, s - 2 * margin);
    const QPainterPath notes = NotePair(box);
    if (s >= 32)
        p.strokePath(
            notes, QPen(QColor(0, 255, 0, 60), s / 24, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0.0, QColor(170, 255, 170));
    fill.setColorAt(1.0, QColor(0, 200, 0));
    p.fillPath(notes, fill);
    p.end();
    return QPixmap::fromImage(image);
}

// A Windows family and the installed ones to use in its place, best first: fonts of
// similar width, so captions keep fitting the label sizes the windows give them.
struct FontSubstitute {
    const char* family;
    std::array<const char*, 3> substitutes;
};

constexpr std::array<FontSubstitute, 5> kFontSubstitutes{{
    // A playful display face: Comic Neue is close in feel and fits the time display.
    {"Matisse ITC", {"Comic Neue", "Liberation Sans", "DejaVu Sans"}},
    {"Comic Sans MS", {"Comic Neue", "Liberation Sans", "DejaVu Sans"}},
    // Liberation Sans has Arial's metrics.
    {"Arial", {"Liberation Sans", "DejaVu Sans", "FreeSans"}},
    {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans", "FreeSans"}},
    // Liberation Mono has Courier New's metrics.
    {"Courier New", {"Liberation Mono", "DejaVu Sans Mono", "FreeMono"}},
}};

// A skin of the given size drawn on black.
QPixmap DrawSkin(QSize size, qreal devicePixelRatio, void (*draw)(QPainter&))
{
    QImage image = Canvas(size, devicePixelRatio, QImage::Format_RGB32, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return QPixmap::fromImage(image);
}

} // namespace

QPixmap PlayerSkin(qreal devicePixelRatio)
{
    return DrawSkin(PlayerSkinSize, devicePixelRatio, DrawPlayer);
}

QPixmap NameToolsSkin(qreal devicePixelRatio)
{
    return DrawSkin(NameToolsSkinSize, devicePixelRatio, DrawNameTools);
}

QPixmap SongSearchSkin(qreal devicePixelRatio)
{
    return DrawSkin(SongSearchSkinSize, devicePixelRatio, DrawSongSearch);
}

QPixmap SplashSkin(qreal devicePixelRatio)
{
    return DrawSkin(SplashSkinSize, devicePixelRatio, DrawSplash);
}

QPixmap ChooserSkin(qreal devicePixelRatio)
{
    return DrawSkin(ChooserSkinSize, devicePixelRatio, DrawChooser);
}

QPixmap OptionsSkin(qreal devicePixelRatio)
{
    return DrawSkin(OptionsSkinSize, devicePixelRatio, DrawOptions);
}

QPixmap AboutSkin(qreal devicePixelRatio)
{
    return DrawSkin(AboutSkinSize, devicePixelRatio, DrawAbout);
}

QPixmap ChooserFramePicture(int frame, qreal devicePixelRatio)
{
    QImage image = Canvas(ChooserPictureSize, devicePixelRatio, QImage::Format_RGB32, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawRecordFrame(p, ((frame % ChooserFrames) + ChooserFrames) % ChooserFrames);
    p.end();
    return QPixmap::fromImage(image);
}

QPixmap DesktopPicture(qreal devicePixelRatio)
{
    QImage image = Canvas(ChooserPictureSize, devicePixelRatio, QImage::Format_RGB32, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawDesktop(p);
    p.end();
    return QPixmap::fromImage(image);
}

QIcon FolderIcon(bool open)
{
    QIcon icon;
    for (int size : {16, 32}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        DrawFolderIcon(p, size, open);
        p.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QPixmap PlaylistSkin(qreal devicePixelRatio)
{
    return DrawSkin(PlaylistSkinSize, devicePixelRatio, DrawPlaylist);
}

QSize ButtonPictureSize(ButtonKind kind)
{
    return kind == ButtonKind::Pause ? QSize(14, 16) : QSize(16, 16);
}

QPixmap ButtonPicture(ButtonKind kind, qreal devicePixelRatio)
{
    // The shape is drawn on a clear canvas first, so its soft edge can be laid on the deck
    // colour; a soft edge laid on the key colour would show as a purple fringe once the
    // key colour is cut away.
    QImage shape = Canvas(ButtonPictureSize(kind), devicePixelRatio,
                          QImage::Format_ARGB32_Premultiplied, Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath path = ButtonShape(kind);
        QLinearGradient fill(QPointF(0, 1.5), QPointF(0, 14.5));
        fill.setColorAt(0.0, QColor(190, 255, 190));
        fill.setColorAt(0.4, QColor(40, 255, 40));
        fill.setColorAt(1.0, QColor(0, 140, 0));
        p.fillPath(path, fill);
        p.strokePath(path, QPen(QColor(0, 90, 0), 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }

    QImage picture(shape.size(), QImage::Format_RGB32);
    picture.setDevicePixelRatio(devicePixelRatio);
    const QRgb floor = kDeckFloor.rgb();
    for (int y = 0; y < shape.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < shape.width(); ++x) {
            const QRgb s = in[x];
            const int a = qAlpha(s);
            // Pixels that are mostly clear would only tint the deck; cut them away.
            if (a < 64) {
                out[x] = ButtonKeyColour;
                continue;
            }
            // Premultiplied source over the opaque floor.
            const auto over = [a](int src, int dst) { return src + dst * (255 - a) / 255; };
            out[x] = qRgb(over(qRed(s), qRed(floor)), over(qGreen(s), qGreen(floor)),
                          over(qBlue(s), qBlue(floor)));
        }
    }
    return QPixmap::fromImage(picture);
}

QIcon ProgramIcon()
{
    QIcon icon = WindowIcon();
    icon.addPixmap(IconPixmap(256));
    return icon;
}

QIcon WindowIcon()
{
    QIcon icon;
    for (int size : {16, 20, 24, 32, 48, 64, 128})
        icon.addPixmap(IconPixmap(size));
    return icon;
}

QFont SkinFont(const char* family, double points, bool bold)
{
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void InstallFontSubstitutes()
{
    for (const FontSubstitute& entry : kFontSubstitutes) {
        const QString family = QString::fromLatin1(entry.family);
        if (QFontDatabase::hasFamily(family))
            continue;
        QStringList installed;
        for (const char* substitute : entry.substitutes) {
            const QString name = QString::fromLatin1(substitute);
            if (QFontDatabase::hasFamily(name))
                installed << name;
        }
        // With none of ours installed, fontconfig's own choice is left to stand.
        if (!installed.isEmpty())
            QFont::insertSubstitutions(family, installed);
    }
}

} // namespace zel
