// The yardstick of the Windows saver's benchmark: an empty full-screen window made as the
// saver makes its own (one topmost layered popup over the virtual screen, black, the
// cursor hidden), that only paints itself black and waits for its end. With "/tick" it
// also takes a timer message every second and does nothing with it: the least any
// program with the saver's one-second tick can cost. With "/figure" its paint also draws
// "+27.5 " as the saver's first frame shows it (120-point bold italic Times New Roman in
// green): the least any program whose first frame holds such a text waits for it.
#include "Win32SaverLikeWindow.h"

#include <windows.h>

#include <cwchar>

namespace {

bool g_figure = false;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        if (g_figure) {
            LOGFONTW font{};
            font.lfHeight = -MulDiv(120, GetDeviceCaps(dc, LOGPIXELSY), 72);
            font.lfWeight = FW_BOLD;
            font.lfItalic = TRUE;
            font.lfCharSet = RUSSIAN_CHARSET;
            font.lfOutPrecision = OUT_TT_PRECIS;
            font.lfQuality = ANTIALIASED_QUALITY;
            wcscpy(font.lfFaceName, L"Times New Roman");
            HFONT made = CreateFontIndirectW(&font);
            HGDIOBJ old = SelectObject(dc, made);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 255, 0));
            RECT place{100, 100, 900, 400};
            DrawTextW(dc, L"+27.5 ", 6, &place, DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(dc, old);
            DeleteObject(made);
        }
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_CLOSE: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int)
{
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    g_figure = commandLine && wcsstr(commandLine, L"/figure");
    RECT screen;
    HWND window = CreateSaverLikeWindow(&WindowProc, instance, L"EmptySaverWindow", screen);
    if (!window)
        return 1;
    SetLayeredWindowAttributes(window, 0, 255, LWA_ALPHA);
    if (commandLine && wcsstr(commandLine, L"/tick"))
        SetTimer(window, 1, 1000, nullptr);
    SetWindowPos(window, HWND_TOPMOST, screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top,
                 SWP_SHOWWINDOW);
    ShowCursor(FALSE);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
