#pragma once

// A plain IPv4 socket on loopback for tests that check what goes over the wire, or
// that need a peer that behaves badly: blocking unless told otherwise, no event loop,
// the same calls on POSIX and on Windows Sockets.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class RawSocket {
public:
    enum class Kind { Stream, Datagram };

    // A socket of that kind, not bound. Fails the running test when none can be made.
    explicit RawSocket(Kind kind);
    RawSocket(RawSocket &&other) noexcept;
    RawSocket &operator=(RawSocket &&other) noexcept;
    RawSocket(const RawSocket &) = delete;
    RawSocket &operator=(const RawSocket &) = delete;
    ~RawSocket();

    // Bound to 127.0.0.1 on the given port (0: the system's choice); false on failure.
    bool Bind(uint16_t port = 0);
    // Bound to every address of the computer (0.0.0.0).
    bool BindAny(uint16_t port = 0);
    bool Listen(int backlog = 1);
    bool Connect(uint16_t port);
    // The next connection of a listening socket, waiting for it.
    RawSocket Accept();
    uint16_t LocalPort() const;

    // Counts moved, or -1 on failure; dontWait makes a call that would block fail.
    long long Send(const void *data, size_t length, bool dontWait = false);
    long long Send(const std::string &bytes, bool dontWait = false)
    {
        return Send(bytes.data(), bytes.size(), dontWait);
    }
    long long SendTo(uint16_t port, const void *data, size_t length);
    long long SendTo(uint16_t port, const std::string &bytes) { return SendTo(port, bytes.data(), bytes.size()); }
    long long Receive(void *buffer, size_t length, bool dontWait = false);
    // True when the last failed call failed only because it would have blocked.
    bool WouldBlock() const { return m_wouldBlock; }
    // Ends the sending side (a half-close).
    bool ShutdownSend();
    void Close();
    bool IsOpen() const;
    // The platform's handle, as the socket library's handles are numbered.
    long long Handle() const { return static_cast<long long>(m_handle); }

private:
    explicit RawSocket(uintptr_t handle) : m_handle(handle) {}
    long long Result(long long rc);

    uintptr_t m_handle;
    bool m_wouldBlock = false;
};

// A UDP socket bound to 127.0.0.1 on a port of the system's choice.
struct UdpPeer {
    UdpPeer();
    RawSocket socket{RawSocket::Kind::Datagram};
    uint16_t port = 0;
};

// For the socket library's own handles (numbered as the platform's sockets are): a
// close that resets the connection instead of ending it (linger 0).
void SetHardClose(long long handle);

// A port on 127.0.0.1 that a socket of that kind was just bound to and closed again:
// free, and nobody listens there.
uint16_t FreePort(RawSocket::Kind kind);

// True in a Windows program that runs under Wine. Wine 8 ends a connection closed with
// linger 0 in order instead of resetting it, so a test of the peer's reset cannot run
// there.
bool RunningUnderWine();

// Starts Windows Sockets once (WSAStartup) before the first socket; POSIX needs nothing.
void StartSocketsOnce();

} // namespace testsupport
