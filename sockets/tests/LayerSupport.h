#pragma once

// Shared by the socket layer's tests: a way to run the library's event loop (whichever
// the test program chose) until something happened, bounded, and a sink that records what it
// is handed.

#include "EventLoop.h"
#include "SocketLayer.h"
#include "Wait.h"
#include "modSocketDriver.h"

#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

// The kind of loop this test program runs the library on (the platform's own, or Qt's),
// made afresh; each test program's main defines it and installs one before the tests.
std::shared_ptr<socklayer::IEventLoop> TestEventLoop();

// Runs the socket library's event loop until done() holds or timeoutMs passed; gives done().
inline bool PumpUntil(const std::function<bool()> &done, int timeoutMs = 3000)
{
    return WaitUntil(done, timeoutMs, [] { modSocketDriver::EventLoop().ProcessEvents(10); });
}

// Runs the event loop for a while, so that anything pending gets its chance.
inline void Pump(int ms = 150)
{
    Settle(ms, [] { modSocketDriver::EventLoop().ProcessEvents(10); });
}

// A sink whose handler keeps every current record, as the dispatcher would see them.
struct RecordingSink {
    RecordingSink()
    {
        sink = loop.CreateSink();
        sink->SetHandler([this](const socklayer::Message &m) {
            if (socklayer::IsCurrent(m))
                records.push_back(m);
            return 0;
        });
    }

    int Count(int32_t handle, int32_t event) const
    {
        int n = 0;
        for (const auto &m : records)
            if (m.wParam == handle && (m.lParam & 0xFFFF) == event)
                ++n;
        return n;
    }

    // Error carried by the first record of that event for the handle, -1 if none.
    int32_t ErrorOf(int32_t handle, int32_t event) const
    {
        for (const auto &m : records)
            if (m.wParam == handle && (m.lParam & 0xFFFF) == event)
                return (m.lParam >> 16) & 0xFFFF;
        return -1;
    }

    int Select(int32_t h)
    {
        return socklayer::AsyncSelect(h, loop, sink->Poster(), socklayer::kSocketEventMessage,
                                      socklayer::FD_ALL_EVENTS);
    }

    socklayer::IEventLoop &loop = modSocketDriver::EventLoop();
    std::unique_ptr<socklayer::INotificationSink> sink;
    std::vector<socklayer::Message> records;
};

inline socklayer::SocketAddress Loopback(uint16_t port)
{
    return socklayer::SocketAddress{socklayer::InetAddr("127.0.0.1"), port};
}

// Port that h was bound to.
inline uint16_t PortOf(int32_t h)
{
    socklayer::SocketAddress a;
    socklayer::GetSockName(h, &a);
    return a.port;
}

} // namespace testsupport
