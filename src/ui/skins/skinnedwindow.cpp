#include "ui/skins/skinnedwindow.h"

#include "ui/controls/formcontrols.h"
#include "ui/controls/twips.h"
#include "ui/desktop/windowdrag.h"
#include "ui/skins/skins.h"

#include <QGuiApplication>
#include <QWidget>

namespace zel {

void MakeSkinnedWindow(QWidget& window, const QString& title, int widthTwips, int heightTwips)
{
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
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
        QGuiApplication::setWindowIcon(ProgramIcon());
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
    return surface;
}

} // namespace zel
