#pragma once

// The socket layer's own event loop on Windows: the thread's message queue. Windows
// Sockets posts readiness to the layer's hidden window itself, so this loop only
// carries the notification sinks (drained after each message it dispatches, and woken
// by a posted message when another thread posts) and one-shot timers (SetTimer on a
// message-only window of the loop).

#include "EventLoop.h"
#include "PendingQueues.h"

#include <windows.h>

#include <map>
#include <memory>
#include <vector>

namespace socklayer {

class Win32EventLoop : public IEventLoop {
public:
    Win32EventLoop();
    Win32EventLoop(const Win32EventLoop &) = delete;
    Win32EventLoop &operator=(const Win32EventLoop &) = delete;
    ~Win32EventLoop() override;

    // Windows Sockets reports readiness by itself; there are no descriptors to watch.
    std::unique_ptr<INotifier> Watch(int fd, WatchKind kind, std::function<void()> onReady) override;
    std::unique_ptr<ITimer> StartTimer(int milliseconds, std::function<void()> onTimeout) override;
    std::unique_ptr<INotificationSink> CreateSink() override;
    void ProcessEvents(int maxWaitMs) override;

    struct Timer {
        bool alive = true;
        std::function<void()> onTimeout;
    };

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void FireTimer(UINT_PTR id);
    void CancelTimer(UINT_PTR id);

    friend class Win32Timer;
    HWND m_window = nullptr;
    UINT_PTR m_nextTimerId = 1;
    std::map<UINT_PTR, std::shared_ptr<Timer>> m_timers;
    std::shared_ptr<PendingQueues> m_pending;
};

} // namespace socklayer
