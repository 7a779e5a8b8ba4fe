#pragma once

#include <QPoint>

class QWidget;

// Moving a window that has no title bar by dragging its client area.
namespace mMoveWin {

// Called from a mouse-button-down handler, for any button. Asks the window manager for
// its ordinary interactive move; where it refuses (no window manager, or one without
// _NET_WM_MOVERESIZE), the window follows the pointer until the button is released.
// pressGlobal is where the button went down, in global coordinates.
void DragWindow(QWidget *window, QPoint pressGlobal);

} // namespace mMoveWin
