#pragma once

#include <QPixmap>
#include <QRegion>
#include <QString>

class QWidget;

namespace zel {

class PictureBox;

// Makes `window` one of the program's skinned windows: no frame and no taskbar button,
// the program's icon, hover details also while the window is not active, and a fixed
// size given in twips. What its skins leave uncovered is clear, where the window system
// can show through (see CutToSkin).
void MakeSkinnedWindow(QWidget& window, const QString& title, int widthTwips, int heightTwips);

// Shows the window in front of the others, in its normal state: one that the window
// manager minimised has no taskbar button to come back by, so showing it again must
// bring it back.
void Present(QWidget& window);

// A black picture box filling `window` with its skin (drawn for the window's pixel density
// and stretched to its size, the first time it is shown or read); pressing it moves the
// window, which is kept cut to the skin's outline (CutToSkin).
PictureBox* AddSkinSurface(QWidget& window, QPixmap (*skin)(qreal devicePixelRatio));

// The outline of a skin picture: in each row, the pixels from the first to the last that
// differ from its top-left pixel, the black the skin is drawn on. In the picture's logical
// pixels, a device pixel of the outline counting whole. Empty for a picture of one colour.
// Every skin is a rounded plate, so no row leaves the plate and comes back into it.
QRegion SkinOutline(const QPixmap& skin);

// Keeps the top-level window that holds `window` cut to the outline of `surface`'s
// picture, together with the outlines of the other skin surfaces it holds (a play-list
// docked below the player), so the rounded corners show the desktop, not black squares.
// The cut (an X shape, a Wayland input region with the corners left clear) is renewed as
// the window shows, and as a window in it shows, hides, moves or changes its size; a
// surface the window hides is left out. AddSkinSurface calls it; a window that fills its
// own skin surface calls it once.
void CutToSkin(QWidget& window, PictureBox& surface);

// Gives the program's windows its icon. They share the application's: one set of its
// pictures, not one for each window.
void UseProgramIcon();

} // namespace zel
