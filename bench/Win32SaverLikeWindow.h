#pragma once

#include <windows.h>

// The window both Windows benchmarks measure, made as the saver makes its own: one
// topmost layered popup over the whole virtual screen, not yet shown. Sharing it keeps
// the yardstick and the events benchmark on the same window. Gives nullptr when the
// window cannot be made; screen receives the virtual screen it covers.
HWND CreateSaverLikeWindow(WNDPROC procedure, HINSTANCE instance, const wchar_t *className, RECT &screen);
