#include "Win32EventLoop.h"

namespace socklayer {

namespace {

constexpr UINT kDrainMessage = WM_APP + 1;
constexpr wchar_t kClassName[] = L"NivalisEventLoop";
// More than this many messages in one round would starve the caller's own checks.
constexpr int kMessagesPerRound = 1000;

} // namespace

class Win32Timer : public ITimer {
public:
    Win32Timer(Win32EventLoop &loop, UINT_PTR id) : m_loop(loop), m_id(id) {}
    ~Win32Timer() override { m_loop.CancelTimer(m_id); }

private:
    Win32EventLoop &m_loop;
    UINT_PTR m_id;
};

Win32EventLoop::Win32EventLoop()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win32EventLoop::WindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    // A second loop finds the class registered already, which is fine.
    ::RegisterClassExW(&windowClass);
    m_window = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr),
                                 nullptr);
    if (m_window)
        ::SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // One wake-up message at a time; it also serves a loop run by someone else's
    // message pump.
    m_pending = std::make_shared<PendingQueues>(
        [window = m_window] { return window && ::PostMessageW(window, kDrainMessage, 0, 0); });
}

Win32EventLoop::~Win32EventLoop()
{
    // Once closed, no poster posts to the window any more.
    m_pending->Close();
    for (const auto &[id, timer] : m_timers)
        ::KillTimer(m_window, id);
    if (m_window)
        ::DestroyWindow(m_window);
}

std::unique_ptr<INotifier> Win32EventLoop::Watch(int, WatchKind, std::function<void()>) { return nullptr; }

std::unique_ptr<ITimer> Win32EventLoop::StartTimer(int milliseconds, std::function<void()> onTimeout)
{
    const UINT_PTR id = m_nextTimerId++;
    auto timer = std::make_shared<Timer>();
    timer->onTimeout = std::move(onTimeout);
    m_timers[id] = timer;
    ::SetTimer(m_window, id, static_cast<UINT>(milliseconds < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : milliseconds),
               nullptr);
    return std::make_unique<Win32Timer>(*this, id);
}

void Win32EventLoop::CancelTimer(UINT_PTR id)
{
    if (m_timers.erase(id) != 0)
        ::KillTimer(m_window, id);
}

void Win32EventLoop::FireTimer(UINT_PTR id)
{
    ::KillTimer(m_window, id);
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    const std::shared_ptr<Timer> timer = it->second;
    m_timers.erase(it);
    const std::function<void()> onTimeout = timer->onTimeout;
    onTimeout();
}

std::unique_ptr<INotificationSink> Win32EventLoop::CreateSink()
{
    if (!m_window)
        return nullptr;
    std::weak_ptr<PendingQueues> pending = m_pending;
    return std::make_unique<QueuedSink>([pending](const std::shared_ptr<QueuedSink::Queue> &queue) {
        if (const auto p = pending.lock())
            p->Add(queue);
    });
}

void Win32EventLoop::ProcessEvents(int maxWaitMs)
{
    m_pending->DrainAll();
    MSG message;
    if (!::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE))
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(maxWaitMs < 0 ? 0 : maxWaitMs), QS_ALLINPUT,
                                      MWMO_INPUTAVAILABLE);
    for (int i = 0; i < kMessagesPerRound && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (message.message == WM_QUIT) {
            // Not ours to take: whoever runs the program's main loop sees it again.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
        // Records posted while the message was handled go out right after it.
        m_pending->DrainAll();
    }
}

LRESULT CALLBACK Win32EventLoop::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *loop = reinterpret_cast<Win32EventLoop *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (loop && message == kDrainMessage) {
        loop->m_pending->WakeTaken();
        loop->m_pending->DrainAll();
        return 0;
    }
    if (loop && message == WM_TIMER) {
        loop->FireTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

std::shared_ptr<IEventLoop> CreatePlatformEventLoop() { return std::make_shared<Win32EventLoop>(); }

} // namespace socklayer
