/*
 * Adapts two Qt widgets, a check box with a numeric value of 0, 1 or 2 and a plain text box, and
 * styles both in green on dark. Clicks and code both change the check box through SetValue, which
 * stores the value, updates the display and then raises Click.
 */
#include "platform/inputcontrols.h"

#include "platform/error.h"

#include <QMouseEvent>

namespace zel {

CheckBox::CheckBox(const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent)
{
    // Qt's own state follows the value; a user's click comes through nextCheckState.
    setTristate(true);
}

void CheckBox::Show(int value)
{
    setCheckState(value == 0 ? Qt::Unchecked : value == 1 ? Qt::Checked : Qt::PartiallyChecked);
}

void CheckBox::SetValue(int value)
{
    if (value < 0 || value > 2)
        throw Error(380, QStringLiteral("CheckBox"), QStringLiteral("Invalid property value"));
    // Setting the value it already has raises no Click.
    if (value == value_)
        return;
    // Stored before the signal, so a Click handler that sets the same value again returns early
    // instead of recursing.
    value_ = value;
    Show(value);
    emit Click();
}

// Replaces Qt's own three-step cycle: 0 and 2 both go to 1, and 1 goes to 0, so a user's click
// never yields 2.
void CheckBox::nextCheckState()
{
    SetValue(value_ == 1 ? 0 : 1);
}

void CheckBox::ApplySkinLook(const QFont& font, const QColor& background)
{
    back_ = background;
    setFont(font);
    setStyleSheet(QStringLiteral("QCheckBox { color: #00ff00; background: %1; }"
                                 "QCheckBox::indicator { width: 11px; height: 11px;"
                                 " border: 1px solid #00c000; background: black; }"
                                 "QCheckBox::indicator:checked { background: #00ff00; }"
                                 "QCheckBox::indicator:indeterminate { background: #006000; }")
                      .arg(background.name()));
}

NoteBox::NoteBox(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void NoteBox::ApplySkinLook(const QFont& font)
{
    setFont(font);
    setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: black; color: #00ff00; border: none;"
                       " selection-background-color: #00ff00; selection-color: black; }"
                       "QScrollBar:vertical { background: #001a00; width: 10px; }"
                       "QScrollBar::handle:vertical { background: #00a000; min-height: 16px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"));
}

void NoteBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class handles the event first, so its word selection is already made when DblClick
    // is raised.
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

} // namespace zel
