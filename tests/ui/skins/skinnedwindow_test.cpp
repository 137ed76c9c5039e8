// The skinned windows' cut to their skins' outline, which lets the desktop show at the
// rounded corners.

#include "ui/skins/skinnedwindow.h"

#include "ui/controls/formcontrols.h"
#include "ui/desktop/windowdock.h"
#include "ui/skins/skins.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(SkinOutlineTest, EverySkinLosesItsCornersAndKeepsItsPlate)
{
    const struct {
        const char* name;
        QPixmap (*skin)(qreal);
    } skins[] = {
        {"player", PlayerSkin},      {"name tools", NameToolsSkin}, {"song search", SongSearchSkin},
        {"chooser", ChooserSkin},    {"options", OptionsSkin},      {"about", AboutSkin},
        {"play-list", PlaylistSkin},
    };
    for (const auto& s : skins) {
        for (qreal dpr : {1.0, 2.0}) {
            const QPixmap skin = s.skin(dpr);
            const QSize size = skin.deviceIndependentSize().toSize();
            const int w = size.width();
            const int h = size.height();
            const QRegion outline = SkinOutline(skin);
            const std::string context = std::string(s.name) + " at " + std::to_string(dpr);
            for (QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1),
                                  QPoint(w - 1, h - 1), QPoint(5, 5), QPoint(w - 6, h - 6)})
                EXPECT_FALSE(outline.contains(corner))
                    << context << " " << corner.x() << "," << corner.y();
            // The middle and the rim of each edge, where the plate is straight.
            for (QPoint kept : {QPoint(w / 2, h / 2), QPoint(w / 2, 3), QPoint(w / 2, h - 4),
                                QPoint(3, h / 2), QPoint(w - 4, h / 2), QPoint(20, 20)})
                EXPECT_TRUE(outline.contains(kept))
                    << context << " " << kept.x() << "," << kept.y();
            EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(outline.boundingRect())) << context;
        }
    }
}

TEST(SkinOutlineTest, EachRowRunsFromItsFirstToItsLastDrawnPixel)
{
    QImage picture(10, 4, QImage::Format_RGB32);
    picture.fill(Qt::black);
    EXPECT_TRUE(SkinOutline(QPixmap::fromImage(picture)).isEmpty());

    // Black between two drawn pixels of a row is the plate's own (a screen on it).
    picture.setPixel(3, 1, qRgb(0, 255, 0));
    picture.setPixel(7, 1, qRgb(0, 1, 0));
    picture.setPixel(9, 2, qRgb(255, 255, 255));
    EXPECT_EQ(SkinOutline(QPixmap::fromImage(picture)), QRegion(3, 1, 5, 1) + QRegion(9, 2, 1, 1));

    // A picture of twice the pixels: a drawn device pixel takes its whole logical pixel.
    picture.setDevicePixelRatio(2.0);
    EXPECT_EQ(SkinOutline(QPixmap::fromImage(picture)), QRegion(1, 0, 3, 1) + QRegion(4, 1, 1, 1));
}

// A skinned window as the program builds one.
struct SkinnedWindow {
    explicit SkinnedWindow(QPixmap (*skin)(qreal), int heightTwips)
    {
        MakeSkinnedWindow(window, QStringLiteral("Skinned"), 7350, heightTwips);
        surface = AddSkinSurface(window, skin);
    }
    QRegion Outline() const { return SkinOutline(surface->Picture()); }

    QWidget window;
    PictureBox* surface = nullptr;
};

TEST(CutToSkinTest, AWindowShowsCutToItsSkinWithItsCornersClear)
{
    SkinnedWindow playlist(PlaylistSkin, 2880);
    EXPECT_TRUE(playlist.window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(playlist.window.mask().isEmpty()); // no skin drawn before it shows
    playlist.window.show();
    EXPECT_FALSE(playlist.Outline().isEmpty());
    EXPECT_EQ(playlist.window.mask(), playlist.Outline());
    EXPECT_EQ(playlist.surface->mask(), playlist.Outline()); // it paints nothing outside
    EXPECT_FALSE(playlist.window.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(playlist.window.mask().contains(playlist.window.rect().center()));
}

TEST(CutToSkinTest, AWindowDockedInAnotherJoinsItsCutWhileItShows)
{
    SkinnedWindow player(PlayerSkin, 4770);
    SkinnedWindow playlist(PlaylistSkin, 2880);
    player.window.show();
    const QRegion alone = player.Outline();
    ASSERT_EQ(player.window.mask(), alone);

    new WindowDock(player.window, playlist.window, 2); // a child of the player
    playlist.window.show();
    const QPoint at = playlist.window.pos();
    EXPECT_EQ(player.window.mask(), alone + playlist.Outline().translated(at));
    EXPECT_TRUE(player.window.mask().contains(at + playlist.window.rect().center()));
    EXPECT_FALSE(player.window.mask().contains(at + QPoint(0, playlist.window.height() - 1)));

    playlist.window.hide();
    EXPECT_EQ(player.window.mask(), alone);
}

} // namespace
} // namespace zel
