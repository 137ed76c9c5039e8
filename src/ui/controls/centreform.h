#pragma once

class QWidget;

namespace zel {

// Moves a window to CentredPosition on its screen.
void CentreForm(QWidget* window);

// Moves a window to the middle of its screen, as a window that opens centred on the
// screen places itself.
void CentreOnScreen(QWidget* window);

} // namespace zel
