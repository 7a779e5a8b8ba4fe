#include "frmSS.h"

#include "OptionsDialog.h"
#include "SaverSocket.h"
#include "SocketErrors.h"
#include "SettingsStore.h"
#include "WideText.h"
#include "mWinTrans.h"

#include <windowsx.h>

#include <chrono>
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
    : m_program(std::move(program)), m_store(store), m_locale(locale), m_clock(m_program.instance),
      m_random(static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count())),
      m_view(m_font), m_engine(m_state, m_font, m_view, ws, m_clock, m_store,
                               {m_program.requestTag, m_program.policy, [this] { return m_unit(m_random); }, m_locale})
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

std::optional<int> frmSS::Load(const commandline::Options &options)
{
    if (const auto failure = m_engine.Load()) {
        ShowBindFailure(*failure);
        return 1;
    }
    m_view.KeepUnscaledFontSize(m_font.Size);
    m_state.PreviewParent = options.previewParent;

    switch (options.mode) {
    case commandline::RunMode::FullScreen:
        if (!RunFullScreen()) {
            std::fwprintf(stderr, L"%ls: cannot make the saver's window (error %lu)\n", m_program.name.c_str(),
                          GetLastError());
            return 1;
        }
        break;
    case commandline::RunMode::Preview: {
        m_engine.Ticks().noRefocus = true;
        const std::wstring error = RunPreview(HandleOf(static_cast<std::int32_t>(options.windowId)));
        if (!error.empty()) {
            std::fwprintf(stderr, L"%ls: %ls\n", m_program.name.c_str(), error.c_str());
            return 2;
        }
        break;
    }
    case commandline::RunMode::Settings: {
        m_engine.Ticks().noRefocus = true;
        // "/c:HWND" names the window the dialog belongs to; anything else, the screen.
        HWND owner = HandleOf(m_state.PreviewParent);
        ShowSettings(owner && IsWindow(owner) ? owner : nullptr);
        Unload();
        return std::nullopt;
    }
    }
    m_engine.Display().MoveLabel();
    return std::nullopt;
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

bool frmSS::RunFullScreen()
{
    m_state.IsPreview = false;
    m_input.isPreview = false;
    // Every monitor: the virtual screen may start left of or above the primary one.
    const RECT desktop{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                       GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                       GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    // Off the task bar (a tool window), layered for the transparency.
    if (!CreateSaverWindow(nullptr, WS_POPUP, WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED, desktop))
        return false;
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
    SetLayeredWindowAttributes(m_window, 0, static_cast<BYTE>(mWinTrans::TransparencyAlpha(m_state.Transparency)),
                               LWA_ALPHA);
    SetWindowPos(m_window, HWND_TOPMOST, desktop.left, desktop.top, desktop.right - desktop.left,
                 desktop.bottom - desktop.top, SWP_SHOWWINDOW);
    ShowCursor(FALSE);
    m_cursorHidden = true;
    TakeFocus();
    return true;
}

std::wstring frmSS::RunPreview(HWND parent)
{
    m_state.IsPreview = true;
    m_input.isPreview = true;
    if (!parent || !IsWindow(parent))
        return L"there is no window " + std::to_wstring(HandleToLong(parent)) + L" to draw in";
    RECT client{};
    GetClientRect(parent, &client);
    // Input is the host's: the child never takes the focus, and clicks go through it.
    if (!CreateSaverWindow(parent, WS_CHILD | WS_CLIPSIBLINGS, WS_EX_NOACTIVATE, client))
        return L"cannot make a window inside window " + std::to_wstring(HandleToLong(parent));
    m_previewParent = parent;
    m_view.FitFontToSurface(m_font, GetSystemMetrics(SM_CXSCREEN));
    SetWindowPos(m_window, nullptr, 0, 0, client.right, client.bottom, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
    SetTimer(m_window, kParentWatchTimer, kParentWatchMs, nullptr);
    return {};
}

void frmSS::ShowSettings(HWND owner)
{
    ShowOptionsDialog(owner, m_state, m_font, m_store, m_engine.Directory(), m_locale);
}

std::pair<std::wstring, std::wstring> frmSS::BindFailureTexts(const SaverSocket::Failure &failure)
{
    if (failure.number == sockerr::InvalidParameter)
        return {L"Блокировано открытие порта...", L"Какая-то программа защиты не даёт работать с сетью.\r\n"
                                                  L"Возможно антивирус или фаервол.\r\n"
                                                  L"Работа программы невозможна!"};
    return {L"Ошибка загрузки: Form_Load Error",
            L"Номер: " + std::to_wstring(failure.number) + L"\r\n" + Widen(failure.description)};
}

void frmSS::ShowBindFailure(const SaverSocket::Failure &failure)
{
    const auto [title, text] = BindFailureTexts(failure);
    MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void frmSS::RestoreDesktop()
{
    if (m_cursorHidden) {
        ShowCursor(TRUE);
        m_cursorHidden = false;
    }
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
}

void frmSS::Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    RestoreDesktop();
    if (!m_engine.SaveReading())
        std::fwprintf(stderr, L"%ls: the last reading was not saved: %ls\n", m_program.name.c_str(),
                      Widen(m_store.LastError()).c_str());
    std::fflush(nullptr);
    // Nothing is torn down by hand: the timers, the socket and the window go with the
    // process.
    if (m_program.endProcess)
        m_program.endProcess(0);
    else
        ExitProcess(0);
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
    if (!m_window || m_state.IsPreview)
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

void frmSS::EndOnInput(bool end)
{
    if (end)
        Unload();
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
    case WM_SYSKEYDOWN: EndOnInput(m_input.OnKeyDown()); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN: EndOnInput(m_input.OnMouseDown()); return 0;
    case WM_MOUSEMOVE: {
        // Screen positions: the window starts where the virtual screen does.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(m_window, &p);
        EndOnInput(m_input.OnMouseMove(static_cast<float>(p.x), static_cast<float>(p.y)));
        return 0;
    }
    case WM_MOUSEACTIVATE:
        // A click into a preview must not take the activation from the host's dialog.
        if (m_state.IsPreview)
            return MA_NOACTIVATE;
        break;
    case WM_SETCURSOR:
        if (!m_state.IsPreview && LOWORD(lParam) == HTCLIENT) {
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
            Unload();
        return 0;
    case WM_CLOSE: Unload(); return 0;
    case WM_DESTROY:
        // A preview's window goes with its host's window.
        if (!m_destroying)
            Unload();
        return 0;
    default: break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}
