// The saver's window on Windows, in the test's own process with a fake socket and a store
// in memory: the full-screen window over the virtual screen and the input that ends it,
// the preview as a child of a window the test makes, and the box of a failed bind.
#include "FakeSocket.h"
#include "MemoryStore.h"
#include "MessagePump.h"
#include "PixelCount.h"
#include "WideText.h"
#include "frmSS.h"
#include "mWinTrans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

class SaverWindow : public ::testing::Test {
protected:
    // Aware of each monitor's dpi, as the programs' manifest makes them; later calls in
    // the process fail and change nothing.
    static void SetUpTestSuite() { SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2); }

    FakeSocket ws;
    MemoryStore store;
    std::optional<int> endStatus;

    std::unique_ptr<frmSS> MakeForm()
    {
        return std::make_unique<frmSS>(ws, store, LocaleInfo::C(),
                                       frmSS::Program{L"NivalisX", "Scr_X ", ReadingExchange::ErrorPolicy::KeepSocket,
                                                      GetModuleHandleW(nullptr),
                                                      [this](int status) { endStatus = status; }});
    }

    bool ReadingWritten() const { return store.Read("Settings", "Temper", "") != ""; }
};

bool ScreenSaverActive()
{
    BOOL active = FALSE;
    SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    return active != FALSE;
}

// The thread's cursor display count, read by raising and lowering it again: the cursor
// shows while the count is 0 or more.
bool CursorShown()
{
    const int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return count >= 0;
}

// A host's window for the preview, with a client area of the given size.
HWND MakeHostWindow(int width, int height)
{
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND host =
        CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    return host;
}

commandline::Options PreviewOf(HWND window)
{
    commandline::Options options;
    options.mode = commandline::RunMode::Preview;
    options.windowId = static_cast<std::uint32_t>(HandleToULong(window));
    return options;
}

TEST_F(SaverWindow, FullScreenCoversTheVirtualScreenAndEndsOnAMoveButNotOnTheFirstPosition)
{
    store.Write("SSaver", "SSTrans", "20");
    auto form = MakeForm();
    ASSERT_EQ(form->Load(commandline::Options{}), std::nullopt);
    HWND window = form->Window();
    ASSERT_NE(window, nullptr);

    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
    EXPECT_EQ(rect.top, GetSystemMetrics(SM_YVIRTUALSCREEN));
    EXPECT_EQ(rect.right - rect.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(rect.bottom - rect.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_FALSE(GetWindowLongW(window, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME));
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(window, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, mWinTrans::TransparencyAlpha(20));
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
    EXPECT_FALSE(ScreenSaverActive());
    EXPECT_FALSE(CursorShown());
    EXPECT_FALSE(ws.sent.empty()) << "the first poll goes out at start";

    // The position the pointer has when the window appears is only recorded.
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(300, 200));
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(300, 200));
    EXPECT_FALSE(endStatus);
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(301, 200));
    EXPECT_EQ(endStatus, 0);
    EXPECT_TRUE(ScreenSaverActive()) << "the unload gives the system its saver back";
    EXPECT_TRUE(CursorShown());
    EXPECT_TRUE(ReadingWritten());
}

TEST_F(SaverWindow, FullScreenEndsOnAnyKeyOrButton)
{
    const UINT messages[] = {WM_KEYDOWN, WM_SYSKEYDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    for (const UINT message : messages) {
        endStatus.reset();
        auto form = MakeForm();
        ASSERT_EQ(form->Load(commandline::Options{}), std::nullopt);
        SendMessageW(form->Window(), message, message == WM_KEYDOWN ? VK_SHIFT : 0, 0);
        EXPECT_EQ(endStatus, 0) << "message " << message;
    }
}

// How often the window was asked to change its place or its place in the z-order.
WNDPROC g_saverProc = nullptr;
int g_placeChanges = 0;

LRESULT CALLBACK CountsPlaceChanges(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WINDOWPOSCHANGING)
        ++g_placeChanges;
    return CallWindowProcW(g_saverProc, window, message, wParam, lParam);
}

// The refocus of every sixth tick brings the window back in front of whatever came over it
// and takes the focus back, and leaves a window that is in front and focused alone.
TEST_F(SaverWindow, RefocusRaisesTheWindowOnlyWhenAnotherStandsInFront)
{
    auto form = MakeForm();
    ASSERT_EQ(form->Load(commandline::Options{}), std::nullopt);
    HWND window = form->Window();
    ASSERT_NE(window, nullptr);
    PumpFor(100);
    ASSERT_EQ(GetForegroundWindow(), window);
    ASSERT_EQ(GetFocus(), window);
    g_saverProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountsPlaceChanges)));
    g_placeChanges = 0;

    form->View().TakeFocus();
    EXPECT_EQ(g_placeChanges, 0) << "a window in front and focused was placed again";

    // Another topmost window comes in front and takes the focus.
    HWND other = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    SetFocus(other);
    PumpFor(100);
    ASSERT_EQ(GetForegroundWindow(), other);
    g_placeChanges = 0;

    form->View().TakeFocus();
    EXPECT_GT(g_placeChanges, 0);
    EXPECT_EQ(GetForegroundWindow(), window);
    EXPECT_EQ(GetFocus(), window);
    HWND above = GetWindow(window, GW_HWNDPREV);
    while (above && !IsWindowVisible(above))
        above = GetWindow(above, GW_HWNDPREV);
    EXPECT_EQ(above, nullptr) << "a visible window still stands in front";

    // Focused but covered: raised again all the same.
    SetWindowPos(other, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_EQ(GetFocus(), window);
    g_placeChanges = 0;
    form->View().TakeFocus();
    EXPECT_GT(g_placeChanges, 0);
    bool raised = false;
    for (HWND below = GetWindow(window, GW_HWNDNEXT); below && !raised; below = GetWindow(below, GW_HWNDNEXT))
        raised = below == other;
    EXPECT_TRUE(raised) << "the window was not raised over the other";

    DestroyWindow(other);
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_saverProc));
    // Ended as a user ends it, which gives the cursor and the system's saver back.
    SendMessageW(window, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(endStatus, 0);
}

TEST_F(SaverWindow, PreviewFillsTheHostsClientAreaWithAScaledFigureAndEndsWithIt)
{
    HWND host = MakeHostWindow(320, 240);
    ASSERT_NE(host, nullptr);
    auto form = MakeForm();
    ASSERT_EQ(form->Load(PreviewOf(host)), std::nullopt);
    HWND child = form->Window();
    ASSERT_NE(child, nullptr);

    EXPECT_EQ(GetParent(child), host);
    EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(IsWindowVisible(child));
    RECT client{};
    RECT inner{};
    GetClientRect(host, &client);
    GetWindowRect(child, &inner);
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT *>(&inner), 2);
    EXPECT_EQ(inner.left, 0);
    EXPECT_EQ(inner.top, 0);
    EXPECT_EQ(inner.right, client.right);
    EXPECT_EQ(inner.bottom, client.bottom);

    // The figure shrinks by the preview's share of the screen's width.
    const double expected = std::max(1.0, std::floor(120.0 * 320 / GetSystemMetrics(SM_CXSCREEN)));
    EXPECT_DOUBLE_EQ(form->Font().Size, expected);
    // It stands inside the preview and is drawn there, in its green.
    const ViewRect label = form->View().LabelRect();
    EXPECT_GE(label.left, 0);
    EXPECT_GE(label.top, 0);
    EXPECT_LE(label.left + label.width, 320);
    EXPECT_LE(label.top + label.height, 240);
    const PaintedSurface surface(form->View(), 320, 240);
    const RECT all{0, 0, 320, 240};
    EXPECT_GT(surface.Count(kDefaultTemperatureColor, all, true), 20);
    surface.Save(SHOT_DIR L"/preview-" + std::to_wstring(form->View().Dpi()) + L"dpi.ppm");

    // Input belongs to the host.
    SendMessageW(child, WM_KEYDOWN, VK_SPACE, 0);
    SendMessageW(child, WM_LBUTTONDOWN, 0, 0);
    EXPECT_FALSE(endStatus);
    EXPECT_TRUE(ScreenSaverActive()) << "a preview leaves the system's saver alone";
    EXPECT_TRUE(CursorShown());

    DestroyWindow(host);
    ASSERT_TRUE(PumpUntil([&] { return endStatus.has_value(); }, 2000));
    EXPECT_EQ(endStatus, 0);
    EXPECT_TRUE(ReadingWritten());
}

TEST_F(SaverWindow, PreviewIntoAHandleThatIsNoWindowEndsWithStatusTwo)
{
    HWND gone = MakeHostWindow(100, 100);
    DestroyWindow(gone);
    auto form = MakeForm();
    EXPECT_EQ(form->Load(PreviewOf(gone)), std::optional<int>(2));
    EXPECT_EQ(form->Window(), nullptr);
    EXPECT_FALSE(endStatus);
    EXPECT_FALSE(ReadingWritten());
}

// What the box said, read from inside its own loop, before it is closed.
std::wstring g_boxTitle;
std::wstring g_boxText;

void CALLBACK ReadAndCloseBox(HWND, UINT, UINT_PTR, DWORD)
{
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND box, LPARAM) -> BOOL {
            wchar_t kind[32] = {};
            GetClassNameW(box, kind, 32);
            if (lstrcmpW(kind, L"#32770") != 0)
                return TRUE;
            wchar_t title[256] = {};
            GetWindowTextW(box, title, 256);
            g_boxTitle = title;
            EnumChildWindows(
                box,
                [](HWND child, LPARAM) -> BOOL {
                    wchar_t kind[32] = {};
                    wchar_t text[512] = {};
                    GetClassNameW(child, kind, 32);
                    if (lstrcmpiW(kind, L"Static") == 0 && GetWindowTextW(child, text, 512) > 0)
                        g_boxText = text;
                    return TRUE;
                },
                0);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return TRUE;
        },
        0);
}

// The rule of which box a failed bind shows is the session's; the window shows the box it
// is handed, in the W functions (the texts are Russian, on any code page), and the
// program ends before anything is written or changed.
TEST_F(SaverWindow, FailedBindShowsTheSessionsBoxAndEndsWithoutTheUnloadSteps)
{
    ws.failBind = true;
    ws.bindError = 87;
    g_boxTitle.clear();
    g_boxText.clear();
    const bool saverActive = ScreenSaverActive();
    auto form = MakeForm();
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, &ReadAndCloseBox);

    const SessionWindow::Failure expected = SaverSession::BindFailure({87, "Address already in use."});
    EXPECT_EQ(form->Load(commandline::Options{}), std::optional<int>(1));
    KillTimer(nullptr, timer);
    EXPECT_EQ(g_boxTitle, Widen(expected.title));
    EXPECT_EQ(g_boxText, Widen(expected.text));
    EXPECT_TRUE(ws.sent.empty());
    EXPECT_EQ(store.writes, 0) << "the store was written";
    EXPECT_EQ(form->Window(), nullptr);
    EXPECT_EQ(ScreenSaverActive(), saverActive) << "the system's saver flag was touched";
}

} // namespace
