#include "ui/skins/skinnedwindow.h"

#include "ui/controls/formcontrols.h"
#include "ui/controls/twips.h"
#include "ui/desktop/windowdrag.h"
#include "ui/skins/skins.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>

#include <cmath>

namespace zel {

namespace {

// One skin surface of a window. The top-level window's cut is the union of the outlines of
// every surface it holds, so each surface's watcher renews the whole cut.
class SkinCut : public QObject {
    Q_OBJECT
public:
    SkinCut(QWidget& window, PictureBox& surface)
        : QObject(&window)
        , window_(window)
        , surface_(surface)
    {
        window.installEventFilter(this);
    }

    // The outline in the places of `top`, which holds the surface; empty while the
    // surface is hidden there.
    QRegion OutlineIn(QWidget& top)
    {
        if (!surface_.isVisibleTo(&top))
            return {};
        const QPixmap& picture = surface_.Picture();
        if (picture.cacheKey() != pictureKey_) {
            outline_ = SkinOutline(picture);
            pictureKey_ = picture.cacheKey();
            // The surface too: a Wayland compositor takes the window's cut for its clicks
            // alone and shows every pixel painted, so the corners must stay unpainted.
            if (outline_.isEmpty())
                surface_.clearMask();
            else
                surface_.setMask(outline_);
        }
        return outline_.translated(surface_.mapTo(&top, QPoint(0, 0)));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &window_)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // Sent before the window is mapped, so it never shows uncut.
            Recut(*window_.window(), true);
            break;
        case QEvent::Move:
            // A window of its own keeps its cut wherever it is dragged; only a window
            // docked in another moves within that one's.
            if (!window_.isWindow())
                Recut(*window_.window(), false);
            break;
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::Resize:
        case QEvent::ParentChange:
            Recut(*window_.window(), false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    static void Recut(QWidget& top, bool showing)
    {
        // A hidden window is cut as it shows: its skins are not drawn before they are
        // needed.
        if (!showing && !top.isVisible())
            return;
        QRegion cut;
        for (SkinCut* skin : top.findChildren<SkinCut*>())
            cut += skin->OutlineIn(top);
        if (cut.isEmpty())
            top.clearMask();
        else if (top.mask() != cut)
            top.setMask(cut);
    }

    QWidget& window_;
    PictureBox& surface_;
    QRegion outline_;
    qint64 pictureKey_ = 0;
};

} // namespace

void MakeSkinnedWindow(QWidget& window, const QString& title, int widthTwips, int heightTwips)
{
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // The corners the skin's cut leaves out are clear: under Wayland the cut only decides
    // where clicks go, and what shows there is the window's own pixels.
    window.setAttribute(Qt::WA_TranslucentBackground);
    // The hover details (a song's time and size) are wanted before the window has been
    // clicked, and while another program has the focus.
    window.setAttribute(Qt::WA_AlwaysShowToolTips);
    window.setWindowTitle(title);
    UseProgramIcon();
    window.setFixedSize(TwipsToPixelsX(widthTwips), TwipsToPixelsY(heightTwips));
}

void Present(QWidget& window)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise(); // when it was open already, behind the player
    window.activateWindow();
}

void UseProgramIcon()
{
    if (QGuiApplication::windowIcon().isNull())
        QGuiApplication::setWindowIcon(WindowIcon());
}

PictureBox* AddSkinSurface(QWidget& window, QPixmap (*skin)(qreal devicePixelRatio))
{
    auto* surface = new PictureBox(&window);
    surface->setGeometry(0, 0, window.width(), window.height());
    surface->SetBackColor(Qt::black);
    surface->SetPicture([&window, skin] {
        const qreal dpr = window.devicePixelRatioF();
        return skin(dpr).scaled(window.size() * dpr, Qt::IgnoreAspectRatio,
                                Qt::SmoothTransformation);
    });
    new WindowDrag(surface); // owned by the surface
    CutToSkin(window, *surface);
    return surface;
}

QRegion SkinOutline(const QPixmap& skin)
{
    QRegion outline;
    if (skin.isNull())
        return outline;
    const QImage image = skin.toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb ground = image.pixel(0, 0);
    const qreal dpr = skin.devicePixelRatio();
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && row[first] == ground)
            ++first;
        if (first == image.width())
            continue;
        int end = image.width();
        while (row[end - 1] == ground)
            --end;
        // Rounded outward: a logical pixel that holds any of the plate belongs to it.
        const int left = static_cast<int>(std::floor(first / dpr));
        const int top = static_cast<int>(std::floor(y / dpr));
        const int right = static_cast<int>(std::ceil(end / dpr));
        const int bottom = static_cast<int>(std::ceil((y + 1) / dpr));
        outline += QRect(left, top, right - left, bottom - top);
    }
    return outline;
}

void CutToSkin(QWidget& window, PictureBox& surface)
{
    new SkinCut(window, surface); // owned by the window
}

} // namespace zel

#include "skinnedwindow.moc"
