#pragma once

#include <Qt>

class QKeyEvent;
class QMouseEvent;

namespace zel {

// Keys are handled by their virtual-key codes, as the windows have always done.
namespace VKey {
inline constexpr int Back = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Delete = 46;
inline constexpr int NumpadPlus = 107;
inline constexpr int NumpadMinus = 109;
inline constexpr int Slash = 191;
} // namespace VKey

// The virtual-key code of a key press, 0 for keys without one.
int VirtualKeyCode(const QKeyEvent* event);

// Shift state bits: 1 shift, 2 control, 4 alt.
int ShiftState(Qt::KeyboardModifiers modifiers);

// Mouse button codes: 1 left, 2 right, 4 middle (or-ed for buttons held during a move).
namespace MouseButton {
inline constexpr int Left = 1;
inline constexpr int Right = 2;
inline constexpr int Middle = 4;
} // namespace MouseButton

int MouseButtonCode(Qt::MouseButtons buttons);

} // namespace zel
