#include "mMoveWin.h"

namespace mMoveWin {

void DragWindow(HWND window)
{
    ReleaseCapture();
    // The press's place in screen coordinates, where the move starts from.
    SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, static_cast<LPARAM>(GetMessagePos()));
}

} // namespace mMoveWin
