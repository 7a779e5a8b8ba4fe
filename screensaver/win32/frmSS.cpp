#include "frmSS.h"

#include "OptionsDialog.h"
#include "SaverSocket.h"
#include "SettingsStore.h"
#include "WideText.h"
#include "mWinTrans.h"

#include <windowsx.h>

#include <cstdio>

namespace {

constexpr wchar_t kClassName[] = L"NivalisSaver";
// How often a preview looks whether its host's window still exists, for hosts whose
// window goes without taking its children along first.
constexpr UINT_PTR kParentWatchTimer = 1;
constexpr UINT kParentWatchMs = 250;

// Windows passes a window handle in decimal. Handles carry 32 significant bits even in
// 64-bit programs and widen with their sign, as LongToHandle does.
HWND HandleOf(std::int32_t number) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(number)); }

void RegisterSaverClass(HINSTANCE instance, WNDPROC procedure)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    // The programs carry their icon as resource 1; tests have none.
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
}

} // namespace

frmSS::frmSS(SaverSocket &ws, SettingsStore &store, const LocaleInfo &locale, Program program)
    : m_program(std::move(program)), m_store(store), m_locale(locale), m_clock(m_program.instance), m_view(m_font),
      m_session(*this, m_view, m_font, ws, m_clock, m_store, {m_program.requestTag, m_program.policy, m_locale})
{
    m_view.onTakeFocus = [this] { TakeFocus(); };
    RegisterSaverClass(m_program.instance, &frmSS::WindowProc);
}

frmSS::~frmSS()
{
    m_destroying = true;
    if (m_window && IsWindow(m_window))
        DestroyWindow(m_window);
}

bool frmSS::CreateSaverWindow(HWND parent, DWORD style, DWORD exStyle, const RECT &place)
{
    m_window =
        CreateWindowExW(exStyle, kClassName, m_program.name.c_str(), style, place.left, place.top,
                        place.right - place.left, place.bottom - place.top, parent, nullptr, m_program.instance, this);
    if (!m_window)
        return false;
    m_view.Attach(m_window);
    return true;
}

std::string frmSS::RunFullScreen()
{
    // Every monitor: the virtual screen may start left of or above the primary one.
    const RECT desktop{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                       GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                       GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    // Off the task bar (a tool window), layered for the transparency.
    if (!CreateSaverWindow(nullptr, WS_POPUP, WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED, desktop))
        return "cannot make the saver's window (error " + std::to_string(GetLastError()) + ")";
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
    SetLayeredWindowAttributes(
        m_window, 0, static_cast<BYTE>(mWinTrans::TransparencyAlpha(m_session.State().Transparency)), LWA_ALPHA);
    SetWindowPos(m_window, HWND_TOPMOST, desktop.left, desktop.top, desktop.right - desktop.left,
                 desktop.bottom - desktop.top, SWP_SHOWWINDOW);
    ShowCursor(FALSE);
    m_cursorHidden = true;
    TakeFocus();
    return {};
}

std::string frmSS::RunPreview(const commandline::Options &options)
{
    HWND parent = HandleOf(static_cast<std::int32_t>(options.windowId));
    if (!parent || !IsWindow(parent))
        return "there is no window " + std::to_string(HandleToLong(parent)) + " to draw in";
    RECT client{};
    GetClientRect(parent, &client);
    // Input is the host's: the child never takes the focus, and clicks go through it.
    if (!CreateSaverWindow(parent, WS_CHILD | WS_CLIPSIBLINGS, WS_EX_NOACTIVATE, client))
        return "cannot make a window inside window " + std::to_string(HandleToLong(parent));
    m_previewParent = parent;
    m_view.KeepUnscaledFontSize(m_font.Size);
    m_view.FitFontToSurface(m_font, GetSystemMetrics(SM_CXSCREEN));
    SetWindowPos(m_window, nullptr, 0, 0, client.right, client.bottom, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
    SetTimer(m_window, kParentWatchTimer, kParentWatchMs, nullptr);
    return {};
}

void frmSS::ShowSettings()
{
    // "/c:HWND" names the window the dialog belongs to; anything else, the screen.
    HWND owner = HandleOf(m_session.State().PreviewParent);
    ShowOptionsDialog(owner && IsWindow(owner) ? owner : nullptr, m_session.State(), m_font, m_store,
                      m_session.Engine().Directory(), m_locale);
}

void frmSS::ShowFailure(const std::wstring &programName, const Failure &failure)
{
    if (!failure.line.empty())
        std::fwprintf(stderr, L"%ls: %ls\n", programName.c_str(), Widen(failure.line).c_str());
    MessageBoxW(nullptr, Widen(failure.text).c_str(), Widen(failure.title).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void frmSS::ReportError(const std::string &line)
{
    std::fwprintf(stderr, L"%ls: %ls\n", m_program.name.c_str(), Widen(line).c_str());
}

void frmSS::RestoreDesktop()
{
    if (m_cursorHidden) {
        ShowCursor(TRUE);
        m_cursorHidden = false;
    }
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
}

void frmSS::EndProcess(int status)
{
    std::fflush(nullptr);
    // Nothing is torn down by hand: the timers, the socket and the window go with the
    // process.
    if (m_program.endProcess)
        m_program.endProcess(status);
    else
        ExitProcess(static_cast<UINT>(status));
}

bool frmSS::HoldsTheScreen() const
{
    if (GetForegroundWindow() != m_window || GetFocus() != m_window)
        return false;
    if (!(GetWindowLongW(m_window, GWL_EXSTYLE) & WS_EX_TOPMOST))
        return false;
    // Hidden windows above it cover nothing.
    for (HWND above = GetWindow(m_window, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV))
        if (IsWindowVisible(above))
            return false;
    return true;
}

void frmSS::TakeFocus()
{
    if (!m_window || m_session.IsPreview())
        return;
    // Mostly nothing has come in front since the last time; raising and activating a
    // window that is on top and active already would cost Wine a round of window
    // messages, server calls and an X restack for nothing.
    if (HoldsTheScreen())
        return;
    SetWindowPos(m_window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetForegroundWindow(m_window);
    SetFocus(m_window);
}

LRESULT CALLBACK frmSS::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto *form = reinterpret_cast<frmSS *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages sent while the window is being made come before the form knows its handle.
    if (!form || form->m_window != window)
        return DefWindowProcW(window, message, wParam, lParam);
    return form->Handle(message, wParam, lParam);
}

LRESULT frmSS::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: m_view.PaintWindow(); return 0;
    case WM_ERASEBKGND: return 1; // the paint covers every pixel itself
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: m_session.OnKeyDown(); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN: m_session.OnMouseDown(); return 0;
    case WM_MOUSEMOVE: {
        // Screen positions: the window starts where the virtual screen does.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(m_window, &p);
        m_session.OnMouseMove(static_cast<float>(p.x), static_cast<float>(p.y));
        return 0;
    }
    case WM_MOUSEACTIVATE:
        // A click into a preview must not take the activation from the host's dialog.
        if (m_session.IsPreview())
            return MA_NOACTIVATE;
        break;
    case WM_SETCURSOR:
        if (!m_session.IsPreview() && LOWORD(lParam) == HTCLIENT) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_DPICHANGED:
        // The window already covers every monitor: only the figure follows the new dpi.
        m_view.SetDpi(HIWORD(wParam));
        return 0;
    case WM_TIMER:
        if (wParam == kParentWatchTimer && m_previewParent && !IsWindow(m_previewParent))
            m_session.Unload();
        return 0;
    case WM_CLOSE: m_session.Unload(); return 0;
    case WM_DESTROY:
        // A preview's window goes with its host's window.
        if (!m_destroying)
            m_session.Unload();
        return 0;
    default: break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}
