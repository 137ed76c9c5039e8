#include "ui/controls/formcontrols.h"
#include "ui/controls/shapedbuttons.h"
#include "ui/desktop/windowdrag.h"
#include "ui/skins/skins.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zel {
namespace {

const QColor Key(255, 0, 255);

QImage Picture(int w, int h, std::initializer_list<QPoint> drawn)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Key);
    for (const QPoint& p : drawn)
        image.setPixelColor(p, Qt::green);
    return image;
}

TEST(RegionFromPictureTest, RunsOfNonKeyPixels)
{
    struct Case {
        const char* name;
        QImage picture;
        QRegion region;
    };
    QImage bordered(6, 5, QImage::Format_RGB32);
    bordered.fill(Key);
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 5; ++x)
            bordered.setPixelColor(x, y, Qt::green);
    QImage edge = Picture(4, 2, {{2, 0}, {3, 0}, {0, 1}});

    const Case cases[] = {
        {"single pixel", Picture(8, 8, {{3, 2}}), QRegion(3, 2, 1, 1)},
        {"all key colour", Picture(8, 8, {}), QRegion()},
        {"key border all round", bordered, QRegion(1, 1, 4, 3)},
        {"run to the right edge closes on its own row", edge,
         QRegion(2, 0, 2, 1) + QRegion(0, 1, 1, 1)},
        {"null picture", QImage(), QRegion()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegionFromPicture(c.picture), c.region) << c.name;
}

TEST(RegionFromPictureTest, TopLeftPixelIsNeverPartOfTheRegion)
{
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    image.setPixelColor(0, 0, Qt::red); // the key, whatever colour it is
    const QRegion region = RegionFromPicture(image);
    EXPECT_FALSE(region.contains(QPoint(0, 0)));
    EXPECT_TRUE(region.contains(QPoint(1, 0)));
    EXPECT_TRUE(region.contains(QPoint(0, 1)));
}

// A button whose picture is a green disc on the key colour, over a label that stands
// for the skin beneath.
class ShapedButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(100, 100);
        beneath = new FormLabel(QString(), &window);
        beneath->setGeometry(10, 10, 16, 16);
        button = new PictureBox(&window);
        button->move(10, 10);
        QPixmap picture(16, 16);
        picture.fill(Key);
        {
            QPainter painter(&picture);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::green);
            painter.drawEllipse(QRect(2, 2, 12, 12));
        }
        button->SetPicture(picture);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Clicks at a window position through the window handle, as a user's click
    // arrives: the widget under the point, after masks, receives it.
    void ClickAt(QPoint pos)
    {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, pos);
        QCoreApplication::processEvents();
    }

    QWidget window;
    FormLabel* beneath = nullptr;
    PictureBox* button = nullptr;
};

TEST_F(ShapedButtonTest, ClicksOnCutAwayCornersReachWhatLiesBeneath)
{
    ASSERT_TRUE(ShapeControl(*button));
    EXPECT_EQ(button->size(), QSize(16, 16));
    QSignalSpy buttonClicks(button, &PictureBox::Click);
    QSignalSpy beneathClicks(beneath, &FormLabel::Click);
    ClickAt(QPoint(10, 10) + QPoint(8, 8)); // the disc
    EXPECT_EQ(buttonClicks.count(), 1);
    EXPECT_EQ(beneathClicks.count(), 0);
    ClickAt(QPoint(10, 10) + QPoint(0, 0)); // a key-coloured corner
    EXPECT_EQ(buttonClicks.count(), 1);
    EXPECT_EQ(beneathClicks.count(), 1);
}

TEST_F(ShapedButtonTest, PictureWithNothingToKeepLeavesTheButtonWhole)
{
    QPixmap blank(16, 16);
    blank.fill(Key);
    button->SetPicture(blank);
    EXPECT_TRUE(ShapeControl(*button));
    EXPECT_TRUE(button->mask().isEmpty());
    QSignalSpy buttonClicks(button, &PictureBox::Click);
    ClickAt(QPoint(10, 10));
    EXPECT_EQ(buttonClicks.count(), 1);
}

// The five play buttons on a skin at the player's places, rendered at the screen's scale
// (this test also runs at 1.5 and 2): every pixel of a button's picture that is not the
// key colour shows as it is, and every key-coloured one shows the skin beneath. A place
// that falls between two device pixels may be drawn at either of them.
TEST(ShapedButtonScaleTest, ButtonsCutExactlyAtTheScreensScale)
{
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(160, 70);
    const qreal dpr = window.devicePixelRatioF();
    // A skin whose every pixel differs from its neighbours, so a misplaced pixel shows.
    QImage skinPicture((QSizeF(window.size()) * dpr).toSize(), QImage::Format_RGB32);
    for (int y = 0; y < skinPicture.height(); ++y)
        for (int x = 0; x < skinPicture.width(); ++x)
            skinPicture.setPixel(x, y, qRgb((x * 7) % 200, (y * 11) % 200, (x + y) % 60));
    skinPicture.setDevicePixelRatio(dpr);
    auto* skin = new PictureBox(&window);
    skin->setGeometry(window.rect());
    skin->SetPicture(QPixmap::fromImage(skinPicture));

    struct Button {
        ButtonKind kind;
        QPoint place; // the player's, in pixels at 15 twips each
        PictureBox* box = nullptr;
    };
    Button buttons[] = {{ButtonKind::Prev, {49, 48}},
                        {ButtonKind::Play, {70, 48}},
                        {ButtonKind::Pause, {92, 48}},
                        {ButtonKind::Stop, {114, 48}},
                        {ButtonKind::Next, {135, 49}}};
    for (Button& b : buttons) {
        b.box = new PictureBox(skin);
        b.box->move(b.place);
        b.box->SetPicture(ButtonPicture(b.kind, dpr));
        ASSERT_TRUE(ShapeControl(*b.box));
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), skinPicture.size());

    int keyPixels = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            keyPixels += shot.pixel(x, y) == ButtonKeyColour;
    EXPECT_EQ(keyPixels, 0) << "at scale " << dpr;

    for (const Button& b : buttons) {
        const QImage picture =
            ButtonPicture(b.kind, dpr).toImage().convertToFormat(QImage::Format_RGB32);
        const auto wrongAt = [&](QPoint origin) {
            int wrong = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QPoint at = origin + QPoint(x, y);
                    const QRgb drawn = picture.pixel(x, y);
                    const QRgb expected = drawn == ButtonKeyColour ? skinPicture.pixel(at) : drawn;
                    wrong += shot.pixel(at) != expected;
                }
            return wrong;
        };
        const QPointF exact = QPointF(b.place) * dpr;
        int wrong = std::numeric_limits<int>::max();
        for (const QPoint origin : {QPoint(int(std::floor(exact.x())), int(std::floor(exact.y()))),
                                    QPoint(int(std::ceil(exact.x())), int(std::ceil(exact.y())))})
            wrong = std::min(wrong, wrongAt(origin));
        EXPECT_EQ(wrong, 0) << "button at " << b.place.x() << " at scale " << dpr;
    }
}

TEST(WindowDragTest, PressOnTheSkinMovesTheWindowWherePlatformCannot)
{
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(100, 100, 200, 150);
    auto* skin = new PictureBox(&window);
    skin->setGeometry(0, 0, 200, 150);
    auto* label = new FormLabel(QStringLiteral("X"), skin);
    label->setGeometry(150, 10, 40, 20);
    WindowDrag drag(skin);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The offscreen platform has no move of its own, so the window follows the pointer,
    // until the button that started the drag is released.
    const auto moveTo = [&](QPointF point, Qt::MouseButtons held) {
        QMouseEvent move(QEvent::MouseMove, point, skin->mapToGlobal(point), Qt::NoButton, held,
                         {});
        QCoreApplication::sendEvent(skin, &move);
    };
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        const QPoint before = window.pos();
        QTest::mousePress(skin, button, {}, QPoint(20, 20));
        moveTo(QPointF(50, 60), button);
        QTest::mouseRelease(skin, button, {}, QPoint(50, 60));
        EXPECT_FALSE(drag.UsedSystemMove());
        EXPECT_EQ(window.pos(), before + QPoint(30, 40)) << button;
        moveTo(QPointF(90, 90), Qt::NoButton);
        EXPECT_EQ(window.pos(), before + QPoint(30, 40)) << button;
    }

    const QPoint before = window.pos();
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(window.pos(), before); // a press on a control on the skin is the control's
}

// Just after an X11 window manager placed a window, Qt may still take it to be where it
// was asked to be; the screen places that come with the pointer's events are right. The
// drag moves the window from where the user sees it.
TEST(WindowDragTest, TheDragStartsWhereThePressSaysTheWindowIs)
{
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(100, 100, 200, 150);
    auto* skin = new PictureBox(&window);
    skin->setGeometry(0, 0, 200, 150);
    WindowDrag drag(skin);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QPoint seen(500, 400); // where the window system shows the window
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        window.move(100, 100); // where Qt takes it to be
        const QPointF grip(20, 20);
        QMouseEvent press(QEvent::MouseButtonPress, grip, seen + grip, button, button, {});
        QCoreApplication::sendEvent(skin, &press);
        QMouseEvent move(QEvent::MouseMove, grip + QPointF(30, 40), seen + grip + QPointF(30, 40),
                         Qt::NoButton, button, {});
        QCoreApplication::sendEvent(skin, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, grip + QPointF(30, 40),
                            seen + grip + QPointF(30, 40), button, Qt::NoButton, {});
        QCoreApplication::sendEvent(skin, &release);
        EXPECT_EQ(window.pos(), seen + QPoint(30, 40)) << button;
    }
}

} // namespace
} // namespace zel
