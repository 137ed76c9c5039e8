#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

namespace zel {

// The skins' look, in one place: green text on black, with darker greens for edges,
// tracks and what cannot be used. Every skinned control, menu, tooltip and the tag editor
// take their colours and rules from here.
namespace SkinColour {
inline const QColor Text{0x00, 0xff, 0x00};   // text, selections, a ticked box
inline const QColor Handle{0x00, 0xc0, 0x00}; // the bars' thumbs, a check box's edge
inline const QColor Edge{0x00, 0xa0, 0x00};   // a menu's edge, a list's scroll thumb
inline const QColor Dim{0x00, 0x60, 0x00};    // borders, separators, what is disabled
inline const QColor Track{0x00, 0x1a, 0x00};  // the track a scroll thumb runs in
} // namespace SkinColour

// The style sheet of every skinned control: the lists, the folder and drive lists, the
// text boxes, the note, the check boxes, the player's bars, the menus, the folder
// chooser's pattern box and the tag editor's genre list. Each control matches only the
// rules of its own kind, so one sheet serves them all.
const QString& SkinStyleSheet();

// Gives the control the skin's style sheet, followed by rules of its own (a check box's
// background, which it takes from the skin beneath it).
void ApplySkinStyle(QWidget& control, const QString& ownRules = QString());

// A label's palette: green text over whatever lies beneath it. Labels take a palette
// rather than a style sheet: one drawn through the style sheet engine costs several times
// as much, and the title line redraws ten times a second.
QPalette SkinLabelPalette(QPalette palette);

// The tag editor's palette: a framed window in the same green on black, with grey
// frames, and greyed text on what is disabled.
QPalette SkinWindowPalette();

// Tooltips in the skins' colours, green on black with a green edge, instead of the
// desktop's; the song lists show a song's details in them. Call once, after the
// application object exists.
void SkinToolTips();

} // namespace zel
