/*
 * Registers a class for the given procedure, then creates an unshown topmost layered popup
 * covering the whole virtual screen.
 */
#include "Win32SaverLikeWindow.h"

HWND CreateSaverLikeWindow(WNDPROC procedure, HINSTANCE instance, const wchar_t *className, RECT &screen)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    // The virtual screen may start at negative coordinates: x = -1920 with width 3840 gives right
    // = 1920.
    screen = RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    return CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED, className, L"", WS_POPUP, x, y,
                           screen.right - x, screen.bottom - y, nullptr, nullptr, instance, nullptr);
}
