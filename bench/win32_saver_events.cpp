// What each of the Windows saver's recurring events costs the program's thread under
// Wine, in microseconds of CPU: the label moved (its old and new places repainted: at
// random, between far corners, by a few pixels), a
// reply that shows the same figure, one that shows a new figure, the refocus of the
// full-screen window, and the reading written to the registry. The window is made as the
// saver makes its own (one topmost layered popup over the virtual screen) and painted by
// the saver's own view. Each event runs many times, apart, with the thread's messages
// served after it as the program's loop would, so that Wine's deferred work (the flush of
// the window's surface to the X server) counts too. The CPU is the scheduler's own
// nanosecond count of the thread, read from Linux's /proc through Wine's Z: drive, so the
// program runs only under Wine. Wine's own background work in the gaps varies by a few
// hundred microseconds from one round to the next; the first line, an event that does
// nothing, shows how much of that is left in the averages:
//   wine bench_win32_saver_events.exe [ROUNDS]
#include "FontObject.h"
#include "GdiLabelView.h"
#include "RegistrySettingsStore.h"
#include "Win32SaverLikeWindow.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

GdiLabelView *g_view = nullptr;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        if (g_view) {
            g_view->PaintWindow();
            return 0;
        }
        break;
    case WM_ERASEBKGND: return 1;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The thread's CPU so far, in nanoseconds, or -1 outside Wine.
long long ThreadCpuNs()
{
    HANDLE file = CreateFileW(L"Z:\\proc\\thread-self\\schedstat", GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    char text[128] = {};
    DWORD read = 0;
    ReadFile(file, text, sizeof text - 1, &read, nullptr);
    CloseHandle(file);
    return std::strtoll(text, nullptr, 10);
}

void Serve(DWORD milliseconds)
{
    const ULONGLONG until = GetTickCount64() + milliseconds;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= until)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
    }
}

// Microseconds of the thread's CPU per run of `event`, each run followed by `gapMs` of
// served messages; the gaps alone are measured as often and taken off.
double PerEvent(int rounds, DWORD gapMs, const std::function<void(int)> &event)
{
    long long idle = 0;
    long long busy = 0;
    for (int i = 0; i < rounds; ++i) {
        long long before = ThreadCpuNs();
        Serve(gapMs);
        idle += ThreadCpuNs() - before;
        before = ThreadCpuNs();
        event(i);
        Serve(gapMs);
        busy += ThreadCpuNs() - before;
    }
    return static_cast<double>(busy - idle) / rounds / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    if (ThreadCpuNs() < 0) {
        std::fprintf(stderr, "bench_win32_saver_events: runs only under Wine (no /proc on Z:)\n");
        return 1;
    }
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    RECT screen;
    HWND window = CreateSaverLikeWindow(&WindowProc, GetModuleHandleW(nullptr), L"SaverEventsBench", screen);
    const int x = screen.left;
    const int y = screen.top;
    const int width = screen.right - screen.left;
    const int height = screen.bottom - screen.top;
    if (!window)
        return 1;
    GdiLabelView view{FontObject{}};
    g_view = &view;
    view.Attach(window);
    view.SetLabelColor(0x00FF00);
    view.SetLabelText("-12.3 ");
    SetLayeredWindowAttributes(window, 0, 255, LWA_ALPHA);
    SetWindowPos(window, HWND_TOPMOST, x, y, width, height, SWP_SHOWWINDOW);
    SetForegroundWindow(window);
    SetFocus(window);
    Serve(1000);

    const ViewRect label = view.LabelRect();
    std::srand(1);
    const auto place = [&](int span) { return span > 0 ? std::rand() % span : 0; };
    const DWORD gap = 60;
    HWND above = GetWindow(window, GW_HWNDPREV);
    while (above && !IsWindowVisible(above))
        above = GetWindow(above, GW_HWNDPREV);
    std::printf("the window: foreground %d, focused %d, a visible window above %d\n", GetForegroundWindow() == window,
                GetFocus() == window, above != nullptr);
    std::printf("per event, us of the thread's CPU (%d rounds each):\n", rounds);
    // What the measure itself sees of an event that does nothing at all.
    std::printf("  nothing           %8.0f\n", PerEvent(rounds, gap, [](int) {}));
    std::printf("  move              %8.0f\n", PerEvent(rounds, gap, [&](int) {
                    view.MoveLabelTo(place(width - label.width), place(height - label.height));
                }));
    // Wine keeps one dirty rectangle per window surface: two places far apart may cost
    // the flush of everything between them.
    std::printf("  move, far corners %8.0f\n", PerEvent(rounds, gap, [&](int i) {
                    view.MoveLabelTo(i % 2 ? 0 : width - label.width, i % 2 ? 0 : height - label.height);
                }));
    std::printf("  move, 8 px        %8.0f\n",
                PerEvent(rounds, gap, [&](int i) { view.MoveLabelTo(400 + (i % 2) * 8, 300); }));
    std::printf("  same figure       %8.0f\n", PerEvent(rounds, gap, [&](int) {
                    view.SetLabelText("-12.3 ");
                    view.SetLabelColor(0x00FF00);
                }));
    std::printf("  new figure        %8.0f\n",
                PerEvent(rounds, gap, [&](int i) { view.SetLabelText(i % 2 ? "-12.3 " : "-12.4 "); }));
    std::printf("  refocus           %8.0f\n", PerEvent(rounds, gap, [&](int) {
                    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                    SetForegroundWindow(window);
                    SetFocus(window);
                }));
    std::printf("  refocus check     %8.0f\n", PerEvent(rounds, gap, [&](int) {
                    // As the saver checks before it refocuses.
                    volatile bool placed = GetForegroundWindow() == window && GetFocus() == window
                                           && (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
                    for (HWND w = GetWindow(window, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
                        placed = placed && !IsWindowVisible(w);
                    (void)placed;
                }));
    // A key of the benchmark's own, beside the saver's.
    RegistrySettingsStore store(L"Software\\NivalisBenchEvents");
    std::printf("  reading saved     %8.0f\n", PerEvent(rounds, gap, [&](int i) {
                    store.Write("Settings", {{"Date", "14.12.2026"},
                                             {"Time", "12:00:" + std::to_string(10 + i % 50)},
                                             {"Temper", "-12.3"}});
                }));
    g_view = nullptr;
    DestroyWindow(window);
    return 0;
}
