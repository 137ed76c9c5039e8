/*
 * Both code and clicks change the check box through SetValue, which stores the number, shows it as
 * Qt's state and raises Click; the note box is a plain text editor that signals left
 * double-clicks.
 */
#include "ui/controls/inputcontrols.h"

#include "base/error.h"
#include "ui/skins/skinlook.h"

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
    if (value == value_)
        return;
    // Stored before Click goes out, so a handler reads the new value, and setting that same value
    // again there returns early.
    value_ = value;
    Show(value);
    emit Click();
}

void CheckBox::nextCheckState()
{
    SetValue(value_ == 1 ? 0 : 1);
}

void CheckBox::ApplySkinLook(const QFont& font, const QColor& background)
{
    back_ = background;
    setFont(font);
    // Qt style sheets write the "::" of zel::CheckBox as two hyphens.
    ApplySkinStyle(*this,
                   QStringLiteral("zel--CheckBox { background: %1; }").arg(background.name()));
}

NoteBox::NoteBox(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void NoteBox::ApplySkinLook(const QFont& font)
{
    setFont(font);
    ApplySkinStyle(*this);
}

void NoteBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class goes first, so its word selection is already made when DblClick handlers run.
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

} // namespace zel
