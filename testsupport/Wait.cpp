#include "Wait.h"

#include <chrono>
#include <thread>

namespace testsupport {

bool WaitUntil(const std::function<bool()> &done, int timeoutMs, const std::function<void()> &step)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        step();
    }
}

bool WaitUntil(const std::function<bool()> &done, int timeoutMs)
{
    return WaitUntil(done, timeoutMs, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
}

bool WaitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout, std::chrono::milliseconds pause)
{
    return WaitUntil(done, static_cast<int>(timeout.count()), [pause] { std::this_thread::sleep_for(pause); });
}

void Settle(int ms, const std::function<void()> &step)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
        step();
}

} // namespace testsupport
