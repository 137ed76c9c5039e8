/*
 * Builds a fixed-size, frameless splash from positions in twips and fills its progress bar from a
 * plain loop. The labels and the bar are children of the skin picture, so they move with it and
 * are deleted with it. The version line starts empty, so SetVersion has to come before
 * RunAnimation for the text to show during it. RunAnimation returns only after its last step, and
 * the bar counts steps, not work done.
 */
#include "ui/windows/splash.h"

#include "base/helpers.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/twips.h"
#include "ui/skins/skinlook.h"
#include "ui/skins/skinnedwindow.h"
#include "ui/skins/skins.h"

namespace zel {

namespace {

FormLabel* SplashLabel(const QString& caption, QRect place, const char* family, double points,
                       QWidget* parent)
{
    auto* label = new FormLabel(caption, parent);
    label->setGeometry(place);
    label->ApplySkinLook(SkinFont(family, points), Qt::AlignCenter);
    return label;
}

} // namespace

Splash::Splash()
    : QWidget(nullptr)
{
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Splash"));
    UseProgramIcon();
    setFixedSize(TwipsToPixelsX(5865), TwipsToPixelsY(7950));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    // This colour shows as a thin rim: the skin leaves 45 twips free on the left and 30 on the
    // other sides.
    palette.setColor(QPalette::Window, SkinColour::Text);
    setPalette(palette);

    PicMainSkin = new PictureBox(this);
    PicMainSkin->setGeometry(TwipsRect(45, 30, 5790, 7890));
    PicMainSkin->SetBackColor(Qt::black);
    // Scaled to device pixels, so at a ratio of 2 the picture has twice the control's width and
    // height.
    PicMainSkin->SetPicture(SplashSkin(devicePixelRatioF())
                                .scaled(PicMainSkin->size() * devicePixelRatioF(),
                                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // The labels and the bar lie on the skin, in its coordinates.
    const auto onSkin = [](double left, double top, double width, double height) {
        // Takes off the skin's own offset: a left of 1200 becomes 1155 inside it.
        return TwipsRect(left - 45, top - 30, width, height);
    };
    Label1 = SplashLabel(QStringLiteral("Vorby of Quenwick Mp3"), onSkin(1200, 1200, 3495, 495),
                         "Matisse ITC", 15.75, PicMainSkin);
    TheVer =
        SplashLabel(QString(), onSkin(1080, 6120, 3615, 375), "Comic Sans MS", 9.75, PicMainSkin);
    ProgBar = new PictureBox(PicMainSkin);
    ProgBar->setGeometry(onSkin(1080, 6480, 3690, 255));
    ProgBar->SetBackColor(Qt::white);
    Label2 = SplashLabel(QStringLiteral("Loading Ardex..."), onSkin(1080, 6720, 3615, 375),
                         "Matisse ITC", 14.25, PicMainSkin);
}

void Splash::SetVersion(const QString& version)
{
    TheVer->SetCaption(version);
}

void Splash::RunAnimation()
{
    const double width = ProgBar->width();
    const double height = ProgBar->height();
    for (int n = 1; n <= 800; ++n) {
        const double f = n / 800.0;
        // The caption changes at step 401, since step 400 gives exactly half.
        Label2->SetCaption(width * f > width * 0.5 ? QStringLiteral("Loading Settings...")
                                                   : QStringLiteral("Loading Ardex..."));
        ProgBar->FillRect(QRectF(0, 0, width * f, height), QColor(175, 0, 0));
        repaint();
        YieldBriefly();
    }
}

} // namespace zel
