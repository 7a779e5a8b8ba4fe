#pragma once

// Shared by the socket layer's tests: a Qt application for the event loop, a way to
// run the loop until something happened (bounded), and a sink that records what it
// is handed.

#include "posix/EventLoop.h"
#include "posix/posixsock.h"
#include "qt/EventLoopFactory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <sys/socket.h>
#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

inline void EnsureApp()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "sockets_test";
        static char *argv[] = {name, nullptr};
        // Lives to the end of the process, like a program's application object.
        static auto *app = new QCoreApplication(argc, argv);
        (void)app;
    }
}

// Runs the event loop until done() holds or timeoutMs passed; gives done().
inline bool PumpUntil(const std::function<bool()> &done, int timeoutMs = 3000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is asked once per round: some have side effects (a fresh connect).
    for (;;) {
        if (done())
            return true;
        if (timer.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Runs the event loop for a while, so that anything pending gets its chance.
inline void Pump(int ms = 150)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A sink whose handler keeps every current record, as the dispatcher would see them.
struct RecordingSink {
    RecordingSink()
    {
        EnsureApp();
        loop = qtbridge::CreateEventLoop();
        sink = loop->createSink();
        sink->setHandler([this](const posixsock::Message &m) {
            if (posixsock::IsCurrent(m))
                records.push_back(m);
            return 0;
        });
    }

    int count(int32_t handle, int32_t event) const
    {
        int n = 0;
        for (const auto &m : records)
            if (m.wParam == handle && (m.lParam & 0xFFFF) == event)
                ++n;
        return n;
    }

    // Error carried by the first record of that event for the handle, -1 if none.
    int32_t errorOf(int32_t handle, int32_t event) const
    {
        for (const auto &m : records)
            if (m.wParam == handle && (m.lParam & 0xFFFF) == event)
                return (m.lParam >> 16) & 0xFFFF;
        return -1;
    }

    int select(int32_t h)
    {
        return posixsock::AsyncSelect(h, *loop, sink->poster(), posixsock::kSocketEventMessage,
                                      posixsock::FD_ALL_EVENTS);
    }

    std::shared_ptr<posixsock::IEventLoop> loop;
    std::unique_ptr<posixsock::INotificationSink> sink;
    std::vector<posixsock::Message> records;
};

inline posixsock::SocketAddress Loopback(uint16_t port)
{
    return posixsock::SocketAddress{posixsock::InetAddr("127.0.0.1"), port};
}

// A socket option's value at level SOL_SOCKET, -1 when it cannot be read.
inline int OptionOf(int fd, int option)
{
    int value = -1;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, SOL_SOCKET, option, &value, &length) == 0 ? value : -1;
}

// Port that h was bound to.
inline uint16_t PortOf(int32_t h)
{
    posixsock::SocketAddress a;
    posixsock::GetSockName(h, &a);
    return a.port;
}

} // namespace testsupport
