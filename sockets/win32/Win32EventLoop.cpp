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
    Win32Timer(Win32EventLoop &loop, UINT_PTR id) : loop_(loop), id_(id) {}
    ~Win32Timer() override { loop_.cancelTimer(id_); }

private:
    Win32EventLoop &loop_;
    UINT_PTR id_;
};

Win32EventLoop::Win32EventLoop() : wakeLine_(std::make_shared<WakeLine>())
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win32EventLoop::WindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    // A second loop finds the class registered already, which is fine.
    ::RegisterClassExW(&windowClass);
    window_ = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr),
                                nullptr);
    if (window_)
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    wakeLine_->window = window_;
}

Win32EventLoop::~Win32EventLoop()
{
    {
        std::lock_guard lock(wakeLine_->mutex);
        wakeLine_->open = false;
        wakeLine_->pending.clear();
        wakeLine_->window = nullptr;
    }
    for (const auto &[id, timer] : timers_)
        ::KillTimer(window_, id);
    if (window_)
        ::DestroyWindow(window_);
}

std::unique_ptr<INotifier> Win32EventLoop::watch(int, WatchKind, std::function<void()>) { return nullptr; }

std::unique_ptr<ITimer> Win32EventLoop::startTimer(int milliseconds, std::function<void()> onTimeout)
{
    const UINT_PTR id = nextTimerId_++;
    auto timer = std::make_shared<Timer>();
    timer->onTimeout = std::move(onTimeout);
    timers_[id] = timer;
    ::SetTimer(window_, id, static_cast<UINT>(milliseconds < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : milliseconds),
               nullptr);
    return std::make_unique<Win32Timer>(*this, id);
}

void Win32EventLoop::cancelTimer(UINT_PTR id)
{
    if (timers_.erase(id) != 0)
        ::KillTimer(window_, id);
}

void Win32EventLoop::fireTimer(UINT_PTR id)
{
    ::KillTimer(window_, id);
    const auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    const std::shared_ptr<Timer> timer = it->second;
    timers_.erase(it);
    const std::function<void()> onTimeout = timer->onTimeout;
    onTimeout();
}

std::unique_ptr<INotificationSink> Win32EventLoop::createSink()
{
    if (!window_)
        return nullptr;
    std::weak_ptr<WakeLine> weakLine = wakeLine_;
    return std::make_unique<QueuedSink>([weakLine](const std::shared_ptr<QueuedSink::Queue> &queue) {
        const auto line = weakLine.lock();
        if (!line)
            return;
        std::lock_guard lock(line->mutex);
        if (!line->open)
            return;
        line->pending.push_back(queue);
        // One wake-up message at a time; it also serves a loop run by someone else's
        // message pump.
        if (!line->signalled && line->window) {
            line->signalled = true;
            ::PostMessageW(line->window, kDrainMessage, 0, 0);
        }
    });
}

void Win32EventLoop::drainPending()
{
    while (true) {
        std::vector<std::weak_ptr<QueuedSink::Queue>> pending;
        {
            std::lock_guard lock(wakeLine_->mutex);
            pending.swap(wakeLine_->pending);
        }
        if (pending.empty())
            return;
        for (const auto &q : pending)
            if (const auto queue = q.lock())
                queue->drain();
    }
}

void Win32EventLoop::processEvents(int maxWaitMs)
{
    drainPending();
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
        drainPending();
    }
}

LRESULT CALLBACK Win32EventLoop::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *loop = reinterpret_cast<Win32EventLoop *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (loop && message == kDrainMessage) {
        {
            std::lock_guard lock(loop->wakeLine_->mutex);
            loop->wakeLine_->signalled = false;
        }
        loop->drainPending();
        return 0;
    }
    if (loop && message == WM_TIMER) {
        loop->fireTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

std::shared_ptr<IEventLoop> CreatePlatformEventLoop() { return std::make_shared<Win32EventLoop>(); }

} // namespace socklayer
