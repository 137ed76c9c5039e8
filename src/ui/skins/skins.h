#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRgb>
#include <QSize>

namespace zel {

// The program ships no image files: its skins, button pictures and icon are drawn here
// when a window asks for them. Each picture is drawn in logical pixels and comes back
// with the device pixel ratio it was asked for, so it stays sharp on a scaled screen.

// Logical sizes of the pictures.
inline constexpr QSize PlayerSkinSize{490, 318};
inline constexpr QSize SplashSkinSize{386, 526};
inline constexpr QSize NameToolsSkinSize{542, 274};
inline constexpr QSize SongSearchSkinSize{490, 192};

inline constexpr QSize ChooserSkinSize{364, 192};
inline constexpr QSize OptionsSkinSize{490, 192};
inline constexpr QSize AboutSkinSize{364, 192};
// The folder chooser's desktop picture and animation frames.
inline constexpr QSize ChooserPictureSize{33, 33};
inline constexpr int ChooserFrames = 3;
inline constexpr QSize PlaylistSkinSize{490, 192};

// The colour a shaped button cuts away. Every button picture has it at (0, 0) and no
// pixel of a button's drawn shape has it.
inline constexpr QRgb ButtonKeyColour = 0xFFFF00FF;

enum class ButtonKind { Prev, Play, Pause, Stop, Next };

// The player window's skin. The controls lie on top of it; the places under the labels
// and the song list are left plain dark so green text reads on them.
QPixmap PlayerSkin(qreal devicePixelRatio = 1.0);

// The splash window's skin, placed at 3,2 on the window's green background.
QPixmap SplashSkin(qreal devicePixelRatio = 1.0);

// The name tools window's skin: a frame round the black panel that holds its controls.
QPixmap NameToolsSkin(qreal devicePixelRatio = 1.0);

// The song search window's skin: the result list and the search text lie in one screen,
// the close label on a key at the top right.
QPixmap SongSearchSkin(qreal devicePixelRatio = 1.0);

// The folder chooser's skin: a black well for the folder tree and its tools.
QPixmap ChooserSkin(qreal devicePixelRatio = 1.0);

// The options window's skin. The check boxes lie on a flat panel that holds the pixel
// (50, 50), whose colour they take, so they blend into it.
QPixmap OptionsSkin(qreal devicePixelRatio = 1.0);

// The about window's skin: a black well for the note and the version line.
QPixmap AboutSkin(qreal devicePixelRatio = 1.0);

// Frame 0 to 2 of the folder chooser's animation, a turning record.
QPixmap ChooserFramePicture(int frame, qreal devicePixelRatio = 1.0);

// The folder chooser's picture that leads to the desktop folder.
QPixmap DesktopPicture(qreal devicePixelRatio = 1.0);

// A folder in the folder tree: open for the folders above and at the shown one.
QIcon FolderIcon(bool open);

// The play-list window's skin. The black panel holding its lists and status line lies
// on the recess at 30,28 (433 x 137).
QPixmap PlaylistSkin(qreal devicePixelRatio = 1.0);

// A play button's picture on the key colour: 16 x 16 logical pixels, Pause 14 x 16.
// Its edge pixels are already blended with the colour of the skin behind the buttons,
// so the cut-out shape has no fringe of the key colour.
QPixmap ButtonPicture(ButtonKind kind, qreal devicePixelRatio = 1.0);
QSize ButtonPictureSize(ButtonKind kind);

// The program's icon, from 16 to 256 pixels: the pictures of the installed icon theme.
QIcon ProgramIcon();

// The icon the windows and the tray show: ProgramIcon's sizes up to 128 pixels. An X
// server takes a window's icons in one request, which the protocol only promises up to
// 256 KB; the 256 pixel picture alone is that big, and Qt drops an icon that does not
// fit altogether. Window managers and trays show far smaller ones.
QIcon WindowIcon();

// A font the windows name, at a size in points, bold unless asked otherwise.
QFont SkinFont(const char* family, double points, bool bold = true);

// The windows name Windows fonts by family. Where fontconfig has no such family, Qt is
// told to use a good installed one of similar look and width instead. Call once, after
// the application object exists and before the first window is built.
void InstallFontSubstitutes();

} // namespace zel
