#pragma once

#include <QPixmap>
#include <QString>

class QWidget;

namespace zel {

class PictureBox;

// Makes `window` one of the program's skinned windows: no frame and no taskbar button,
// the program's icon, hover details also while the window is not active, and a fixed
// size given in twips.
void MakeSkinnedWindow(QWidget& window, const QString& title, int widthTwips, int heightTwips);

// Shows the window in front of the others, in its normal state: one that the window
// manager minimised has no taskbar button to come back by, so showing it again must
// bring it back.
void Present(QWidget& window);

// A black picture box filling `window` with its skin (drawn for the window's pixel density
// and stretched to its size, the first time it is shown or read); pressing it moves the
// window.
PictureBox* AddSkinSurface(QWidget& window, QPixmap (*skin)(qreal devicePixelRatio));

// Gives the program's windows its icon. They share the application's: one set of its
// pictures, not one for each window.
void UseProgramIcon();

} // namespace zel
