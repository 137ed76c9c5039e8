/*
 * Translates Qt's keys, modifiers and mouse buttons into the numeric codes the header declares.
 * Each function works from its argument alone and keeps no state. For keys, the runs of
 * consecutive codes (letters, digits, function keys) are worked out by offset, and the switch
 * takes the rest.
 */
#include "ui/controls/vkeys.h"

#include <QKeyEvent>

namespace zel {

int VirtualKeyCode(const QKeyEvent* event)
{
    const int key = event->key();
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key; // 'A' to 'Z' are 65 to 90 in both
    // A keypad 5 gives 96 + 5 = 101; a 5 elsewhere keeps Qt's value, 53.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? 96 + (key - Qt::Key_0) : key;
    // F1 gives 112 and F24 gives 135.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return VKey::Back;
    case Qt::Key_Tab:
        return VKey::Tab;
    case Qt::Key_Return:
    // The keypad's Enter shares the code of Return, so callers cannot tell them apart.
    case Qt::Key_Enter:
        return VKey::Return;
    case Qt::Key_Escape:
        return VKey::Escape;
    case Qt::Key_Space:
        return VKey::Space;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return VKey::Left;
    case Qt::Key_Up:
        return VKey::Up;
    case Qt::Key_Right:
        return VKey::Right;
    case Qt::Key_Down:
        return VKey::Down;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return VKey::Delete;
    // Qt names the character, not the key, so the keypad flag picks between the two codes.
    case Qt::Key_Plus:
        return keypad ? VKey::NumpadPlus : 187;
    case Qt::Key_Minus:
        return keypad ? VKey::NumpadMinus : 189;
    case Qt::Key_Asterisk:
        return keypad ? 106 : 0;
    case Qt::Key_Slash:
        return keypad ? 111 : VKey::Slash;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    default:
        return 0;
    }
}

// Shift with Alt gives 1 + 4 = 5; other modifiers, such as Meta, leave no trace.
int ShiftState(Qt::KeyboardModifiers modifiers)
{
    int state = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        state |= 1;
    if (modifiers.testFlag(Qt::ControlModifier))
        state |= 2;
    if (modifiers.testFlag(Qt::AltModifier))
        state |= 4;
    return state;
}

// Left and middle held together give 5; buttons beyond these three add nothing.
int MouseButtonCode(Qt::MouseButtons buttons)
{
    int code = 0;
    if (buttons.testFlag(Qt::LeftButton))
        code |= MouseButton::Left;
    if (buttons.testFlag(Qt::RightButton))
        code |= MouseButton::Right;
    if (buttons.testFlag(Qt::MiddleButton))
        code |= MouseButton::Middle;
    return code;
}

} // namespace zel
