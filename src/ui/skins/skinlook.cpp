/*
 * Dresses widgets in the skin's greens on black by two routes: a style sheet built once from a
 * template with colour tokens, and palettes for labels, a framed window and tooltips. The shared
 * colours come from SkinColour; the greys and two further greens stand here as numbers.
 * ApplySkinStyle sets the sheet on a control, while the two functions that return a palette leave
 * it to the caller to set it. SkinToolTips changes Qt's tooltip palette for the whole program.
 */
#include "ui/skins/skinlook.h"

#include <QToolTip>
#include <QWidget>

namespace zel {

const QString& SkinStyleSheet()
{
    // Built on the first call and kept, so later calls replace nothing. In a type selector Qt
    // wants "--" for a namespace's "::", which marks a subcontrol: zel--ListBox matches
    // zel::ListBox. QColor::name() gives "#rrggbb", so @dim becomes #006000. A new token needs its
    // own replace() below, or it stays in the rules as invalid text; none may begin with another's
    // name, or the shorter one's replacement would break it.
    static const QString sheet = QStringLiteral(R"(
zel--ListBox, zel--DirListBox { background: black; color: @text; border: none; outline: none; }
zel--ListBox::item:selected, zel--DirListBox::item:selected { background: @text; color: black; }
zel--DirListBox::branch { background: black; image: none; border-image: none; }
zel--ListBox QScrollBar:vertical, zel--DirListBox QScrollBar:vertical,
zel--NoteBox QScrollBar:vertical { background: @track; width: 10px; }
zel--ListBox QScrollBar::handle:vertical, zel--DirListBox QScrollBar::handle:vertical,
zel--NoteBox QScrollBar::handle:vertical { background: @edge; min-height: 16px; }
zel--ListBox QScrollBar::add-line, zel--ListBox QScrollBar::sub-line,
zel--DirListBox QScrollBar::add-line, zel--DirListBox QScrollBar::sub-line,
zel--NoteBox QScrollBar::add-line, zel--NoteBox QScrollBar::sub-line { height: 0; }

zel--TextBox, zel--NoteBox { background: black; color: @text; border: none;
    selection-background-color: @text; selection-color: black; }
zel--ToolBar QLineEdit { background: black; color: @text; border: 1px solid @dim; }

zel--CheckBox { color: @text; }
zel--CheckBox::indicator { width: 11px; height: 11px; border: 1px solid @handle;
    background: black; }
zel--CheckBox::indicator:checked { background: @text; }
zel--CheckBox::indicator:indeterminate { background: @dim; }

zel--DriveListBox { background: black; color: @text; border: 1px solid @dim; padding: 0 4px; }
zel--DriveListBox::drop-down { border: none; width: 14px; }
zel--DriveListBox QAbstractItemView { background: black; color: @text;
    selection-background-color: @text; selection-color: black; }

zel--ScrollBar { background: @track; border: 1px solid @dim; }
zel--ScrollBar::handle { background: @handle; min-width: 8px; min-height: 8px; }
zel--ScrollBar::add-line, zel--ScrollBar::sub-line { width: 0; height: 0; border: none; }
zel--ScrollBar::add-page, zel--ScrollBar::sub-page { background: none; }

QMenu { background: black; color: @text; border: 1px solid @edge; }
QMenu::item:selected { background: @text; color: black; }
QMenu::item:disabled { color: @dim; }
QMenu::separator { height: 1px; background: @dim; margin: 2px 4px; }

zel--TagEdit QComboBox { combobox-popup: 0; background: black; color: @text;
    border: 1px solid #808080; padding-left: 3px; }
zel--TagEdit QComboBox::drop-down { border-left: 1px solid #808080; width: 14px; }
zel--TagEdit QComboBox::down-arrow { width: 0; height: 0; border-left: 4px solid black;
    border-right: 4px solid black; border-top: 5px solid @text; }
zel--TagEdit QComboBox QAbstractItemView { background: black; color: @text;
    border: 1px solid #808080; selection-background-color: #008000; selection-color: black; }
zel--TagEdit QComboBox QScrollBar { background: @track; border: 1px solid @dim; width: 10px; }
zel--TagEdit QComboBox QScrollBar::handle { background: @handle; min-height: 8px; }
zel--TagEdit QComboBox QScrollBar::add-line,
zel--TagEdit QComboBox QScrollBar::sub-line { height: 0; border: none; }
zel--TagEdit QComboBox QScrollBar::add-page,
zel--TagEdit QComboBox QScrollBar::sub-page { background: none; }
)")
                                     .replace(QStringLiteral("@text"), SkinColour::Text.name())
                                     .replace(QStringLiteral("@handle"), SkinColour::Handle.name())
                                     .replace(QStringLiteral("@edge"), SkinColour::Edge.name())
                                     .replace(QStringLiteral("@dim"), SkinColour::Dim.name())
                                     .replace(QStringLiteral("@track"), SkinColour::Track.name());
    return sheet;
}

void ApplySkinStyle(QWidget& control, const QString& ownRules)
{
    // The control's own rules come last because, between rules of equal specificity, the later one
    // wins. setStyleSheet replaces the whole sheet, so a second call drops the own rules given in
    // the first.
    control.setStyleSheet(ownRules.isEmpty() ? SkinStyleSheet() : SkinStyleSheet() + ownRules);
}

QPalette SkinLabelPalette(QPalette palette)
{
    // Without a colour group, setColor sets active, inactive and disabled alike, so a disabled
    // label stays green too.
    palette.setColor(QPalette::WindowText, SkinColour::Text);
    return palette;
}

QPalette SkinWindowPalette()
{
    // Roles not set below keep the application's palette.
    QPalette palette;
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, Qt::black);
        palette.setColor(group, QPalette::WindowText, SkinColour::Text);
        // Base and AlternateBase are equal, so views with alternating rows show no stripes.
        palette.setColor(group, QPalette::Base, QColor(0, 32, 0));
        palette.setColor(group, QPalette::AlternateBase, QColor(0, 32, 0));
        palette.setColor(group, QPalette::Text, SkinColour::Text);
        palette.setColor(group, QPalette::Button, Qt::black);
        palette.setColor(group, QPalette::ButtonText, SkinColour::Text);
        // The same green as #008000 in the tag editor's list rules; keep the two in step.
        palette.setColor(group, QPalette::Highlight, QColor(0, 128, 0));
        palette.setColor(group, QPalette::HighlightedText, Qt::black);
        palette.setColor(group, QPalette::PlaceholderText, QColor(0, 128, 0));
        // Styles draw frames and bevels from these five shades; left unset, they would follow the
        // desktop's theme.
        palette.setColor(group, QPalette::Light, QColor(64, 64, 64));
        palette.setColor(group, QPalette::Midlight, QColor(48, 48, 48));
        palette.setColor(group, QPalette::Mid, QColor(96, 96, 96));
        palette.setColor(group, QPalette::Dark, QColor(128, 128, 128));
        palette.setColor(group, QPalette::Shadow, QColor(32, 32, 32));
    }
    // A disabled label button shows greyed.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(96, 96, 96));
    // The greys must follow the loop, which writes green into the disabled group as well.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(96, 96, 96));
    return palette;
}

void SkinToolTips()
{
    // This is a copy; tooltips change only once setPalette hands it back.
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, Qt::black);
    palette.setColor(QPalette::ToolTipText, SkinColour::Text);
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, SkinColour::Text);
    QToolTip::setPalette(palette);
}

} // namespace zel
