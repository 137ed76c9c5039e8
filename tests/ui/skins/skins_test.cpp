#include "ui/skins/skins.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace zel {
namespace {

constexpr std::array<ButtonKind, 5> kKinds{ButtonKind::Prev, ButtonKind::Play, ButtonKind::Pause,
                                           ButtonKind::Stop, ButtonKind::Next};

const char* NameOf(ButtonKind kind)
{
    switch (kind) {
    case ButtonKind::Prev:
        return "Prev";
    case ButtonKind::Play:
        return "Play";
    case ButtonKind::Pause:
        return "Pause";
    case ButtonKind::Stop:
        return "Stop";
    case ButtonKind::Next:
        return "Next";
    }
    return "?";
}

// The pixels a shaped button keeps: true where the picture is not the key colour.
QImage ShapeMask(const QPixmap& picture)
{
    const QImage image = picture.toImage().convertToFormat(QImage::Format_RGB32);
    QImage mask(image.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            mask.scanLine(y)[x] = image.pixel(x, y) == ButtonKeyColour ? 0 : 255;
    return mask;
}

bool Kept(const QImage& mask, int x, int y)
{
    return mask.constScanLine(y)[x] != 0;
}

int CountKept(const QImage& mask, const QRect& area)
{
    int kept = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            kept += Kept(mask, x, y);
    return kept;
}

TEST(SkinsTest, PicturesHaveTheirLogicalSizeAtEveryPixelRatio)
{
    struct Case {
        const char* name;
        std::function<QPixmap(qreal)> draw;
        QSize logical;
    };
    const Case cases[] = {
        {"player", [](qreal dpr) { return PlayerSkin(dpr); }, QSize(490, 318)},
        {"splash", [](qreal dpr) { return SplashSkin(dpr); }, QSize(386, 526)},
        {"prev", [](qreal dpr) { return ButtonPicture(ButtonKind::Prev, dpr); }, QSize(16, 16)},
        {"play", [](qreal dpr) { return ButtonPicture(ButtonKind::Play, dpr); }, QSize(16, 16)},
        {"pause", [](qreal dpr) { return ButtonPicture(ButtonKind::Pause, dpr); }, QSize(14, 16)},
        {"stop", [](qreal dpr) { return ButtonPicture(ButtonKind::Stop, dpr); }, QSize(16, 16)},
        {"next", [](qreal dpr) { return ButtonPicture(ButtonKind::Next, dpr); }, QSize(16, 16)},
    };
    for (const Case& c : cases)
        for (qreal dpr : {1.0, 2.0}) {
            const QPixmap picture = c.draw(dpr);
            EXPECT_EQ(picture.size(), c.logical * dpr) << c.name << " at " << dpr;
            EXPECT_EQ(picture.deviceIndependentSize().toSize(), c.logical)
                << c.name << " at " << dpr;
        }
}

TEST(SkinsTest, ButtonsAreCutOnTheirTopLeftColourWithoutAFringe)
{
    for (ButtonKind kind : kKinds)
        for (qreal dpr : {1.0, 2.0}) {
            const QImage image =
                ButtonPicture(kind, dpr).toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(image.pixel(0, 0), ButtonKeyColour) << NameOf(kind) << " at " << dpr;
            // A soft edge blended with the key colour would survive the cut as a purple
            // rim around the shape.
            int tinted = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    if (pixel != ButtonKeyColour &&
                        (qRed(pixel) > qGreen(pixel) || qBlue(pixel) > qGreen(pixel)))
                        ++tinted;
                }
            EXPECT_EQ(tinted, 0) << NameOf(kind) << " at " << dpr;

            // Neither empty (the button would vanish) nor a full box (nothing cut away).
            const QImage mask = ShapeMask(ButtonPicture(kind, dpr));
            const int area = mask.width() * mask.height();
            const int kept = CountKept(mask, mask.rect());
            EXPECT_GT(kept, area / 4) << NameOf(kind) << " at " << dpr;
            EXPECT_LT(kept, area * 9 / 10) << NameOf(kind) << " at " << dpr;
        }
}

TEST(SkinsTest, ButtonShapesTellTheCommandsApart)
{
    std::array<QImage, kKinds.size()> masks;
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        masks[i] = ShapeMask(ButtonPicture(kKinds[i]));
    for (std::size_t i = 0; i < masks.size(); ++i)
        for (std::size_t j = i + 1; j < masks.size(); ++j)
            EXPECT_NE(masks[i], masks[j]) << NameOf(kKinds[i]) << " and " << NameOf(kKinds[j]);

    // Play points right: its broad side is on the left.
    const QImage& play = masks[1];
    EXPECT_GT(CountKept(play, QRect(0, 0, 8, 16)), CountKept(play, QRect(8, 0, 8, 16)) * 3 / 2);

    // Next is Prev turned the other way round, give or take a pixel of edge.
    const QImage mirroredPrev = masks[0].mirrored(true, false);
    const QImage& next = masks[4];
    int differing = 0;
    for (int y = 0; y < next.height(); ++y)
        for (int x = 0; x < next.width(); ++x)
            differing += Kept(next, x, y) != Kept(mirroredPrev, x, y);
    EXPECT_LE(differing, 12);
    // ... and points right: its bar stands at the right edge.
    EXPECT_GE(CountKept(next, QRect(13, 0, 1, 16)), 9);
    EXPECT_GE(CountKept(masks[0], QRect(2, 0, 1, 16)), 9);

    // Pause is two bars with a gap between them.
    const QImage& pause = masks[2];
    EXPECT_EQ(CountKept(pause, QRect(6, 0, 2, 16)), 0);
}

// The labels and the song list are drawn on top of the skins in green; a skin that put
// bright artwork under them would make their text hard to read.
TEST(SkinsTest, SkinsStayDarkUnderTheControls)
{
    struct Case {
        const char* name;
        bool player;
        QRect area;
    };
    const Case cases[] = {
        {"time display", true, QRect(192, 41, 97, 33)},
        {"folder label", true, QRect(336, 48, 65, 17)},
        {"minimise label", true, QRect(422, 37, 17, 17)},
        {"close label", true, QRect(424, 40, 49, 17)},
        {"title line", true, QRect(32, 72, 425, 25)},
        {"song list", true, QRect(30, 112, 421, 178)},
        {"splash title", false, QRect(80, 80, 233, 33)},
        {"version", false, QRect(72, 408, 241, 25)},
        {"status", false, QRect(72, 448, 241, 25)},
    };
    const QImage player = PlayerSkin().toImage();
    const QImage splash = SplashSkin().toImage();
    for (const Case& c : cases) {
        const QImage& skin = c.player ? player : splash;
        int bright = 0;
        for (int y = c.area.top(); y <= c.area.bottom(); ++y)
            for (int x = c.area.left(); x <= c.area.right(); ++x)
                bright += qGreen(skin.pixel(x, y)) > 100;
        EXPECT_LE(bright, c.area.width() * c.area.height() / 50) << c.name;
    }
}

TEST(SkinsTest, ProgramIconComesInSmallAndLargeSizes)
{
    const QIcon icon = ProgramIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 32, 48, 256})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}

TEST(SkinsTest, TheWindowIconFitsInOneRequestOfAnyXServer)
{
    const QList<QSize> sizes = WindowIcon().availableSizes();
    for (int size : {16, 24, 32, 48, 64, 128})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    // Every picture goes into one property, a width and a height and a word per pixel;
    // without big requests a request holds 65,535 words, six of them its own header.
    qint64 words = 0;
    for (const QSize& size : sizes)
        words += 2 + qint64(size.width()) * size.height();
    EXPECT_LE(words, 65535 - 6);
}

// The windows name these families; each must come out as an installed font of a width
// that still fits the captions the windows give them.
TEST(FontSubstitutesTest, WindowsFamiliesResolveToInstalledFontsThatFit)
{
    InstallFontSubstitutes();
    struct Case {
        const char* family;
        const char* expected; // the substitute the set-up installs
        qreal points;
        const char* caption;
        int width; // of the label that shows it, in pixels
    };
    const Case cases[] = {
        {"Matisse ITC", "Comic Neue", 15.75, "Vorby of Quenwick Mp3", 233},
        {"Matisse ITC", "Comic Neue", 15.75, "0:00/0:00", 97},
        {"Matisse ITC", "Comic Neue", 9.75, "Mp3 Folder", 65},
        {"Comic Sans MS", "Comic Neue", 9.75, "1.0 Build [123]", 241},
        {"Arial", "Liberation Sans", 9.75, "", 0},
        {"MS Sans Serif", "Liberation Sans", 8.25, "", 0},
    };
    const QStringList installed = QFontDatabase::families();
    for (const Case& c : cases) {
        QFont font(QString::fromLatin1(c.family));
        font.setPointSizeF(c.points);
        font.setBold(true);
        const QFontInfo info(font);
        if (QFontDatabase::hasFamily(QString::fromLatin1(c.family))) {
            EXPECT_EQ(info.family(), QString::fromLatin1(c.family));
            continue;
        }
        EXPECT_TRUE(installed.contains(info.family()))
            << c.family << " gave " << info.family().toStdString();
        EXPECT_EQ(info.family(), QString::fromLatin1(c.expected)) << c.family;
        EXPECT_TRUE(info.bold()) << c.family;
        if (c.width > 0) {
            EXPECT_LE(QFontMetrics(font).horizontalAdvance(QString::fromLatin1(c.caption)), c.width)
                << c.family << ": " << c.caption;
        }
    }
}

// Song names come in every script; the set-up installs fonts for them, so the lists show
// letters, not boxes. A glyph of number 0 is the box a font shows for a character it
// lacks, once Qt found no installed font that has it.
TEST(FontSubstitutesTest, SongNamesOfEveryScriptHaveGlyphs)
{
    InstallFontSubstitutes();
    const char* const names[] = {
        "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac", // Greek
        "\u0420\u0443\u0441\u0441\u043a\u0430\u044f",       // Cyrillic
        "\u05e9\u05d9\u05e8",                               // Hebrew
        "\u0623\u063a\u0646\u064a\u0629",                   // Arabic
        "\u0917\u0940\u0924",                               // Devanagari
        "\u0e40\u0e1e\u0e25\u0e07",                         // Thai
        "\u4e2d\u6587\u6b4c\u66f2",                         // Chinese
        "\u65e5\u672c\u8a9e\u306e\u6b4c",                   // Japanese
        "\ud55c\uad6d\uc5b4 \ub178\ub798",                  // Korean
        "\U0001f3b5 \U0001f3b8",                            // emoji
    };
    for (const char* family : {"Arial", "Matisse ITC", "MS Sans Serif"}) {
        const QFont font = SkinFont(family, 9.75);
        for (const char* name : names) {
            QTextLayout layout(QString::fromUtf8(name), font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            int missing = 0;
            for (const QGlyphRun& run : layout.glyphRuns()) {
                for (quint32 glyph : run.glyphIndexes())
                    missing += glyph == 0;
            }
            EXPECT_EQ(missing, 0) << family << ": " << name;
        }
    }
}

} // namespace
} // namespace zel
