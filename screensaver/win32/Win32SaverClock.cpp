#include "Win32SaverClock.h"

#include "Win32SaverTimer.h"

#include <stdexcept>

namespace {

constexpr wchar_t kClassName[] = L"NivalisSaverClock";

} // namespace

Win32SaverClock::Win32SaverClock(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win32SaverClock::WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    // A second clock in the process finds the class registered already.
    RegisterClassExW(&windowClass);
    m_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!m_window)
        throw std::runtime_error("cannot create the timers' window");
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32SaverClock::~Win32SaverClock()
{
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
}

DateTime Win32SaverClock::Now() const
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return DateTime({now.wYear, now.wMonth, now.wDay}, {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds});
}

std::unique_ptr<SaverTimer> Win32SaverClock::CreateTimer()
{
    const UINT_PTR id = m_nextId++;
    auto timer = std::make_unique<Win32SaverTimer>(*this, m_window, id);
    m_timers[id] = timer.get();
    return timer;
}

LRESULT CALLBACK Win32SaverClock::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        auto *clock = reinterpret_cast<Win32SaverClock *>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (clock) {
            const auto timer = clock->m_timers.find(wParam);
            if (timer != clock->m_timers.end())
                timer->second->Fire();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
