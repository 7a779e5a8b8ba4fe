#pragma once

#include <windows.h>

// Moving a window that has no title bar by dragging its client area.
namespace mMoveWin {

// Called from a mouse-button-down handler, for any button: the system's own title-bar
// move runs until the button is released.
void DragWindow(HWND window);

} // namespace mMoveWin
