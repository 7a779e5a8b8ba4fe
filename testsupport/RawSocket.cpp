#include "RawSocket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <utility>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using NativeLength = int;
namespace {
constexpr uintptr_t kNoSocket = INVALID_SOCKET;
int CloseNative(uintptr_t h) { return ::closesocket(static_cast<SOCKET>(h)); }
bool LastWouldBlock() { return ::WSAGetLastError() == WSAEWOULDBLOCK; }
int DontWaitFlag() { return 0; }
// Windows has no per-call non-blocking flag: the socket is switched around the call.
void SetBlocking(uintptr_t h, bool blocking)
{
    u_long nonBlocking = blocking ? 0 : 1;
    ::ioctlsocket(static_cast<SOCKET>(h), FIONBIO, &nonBlocking);
}
constexpr int kShutdownSend = SD_SEND;
} // namespace
#else
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
using NativeLength = socklen_t;
using SOCKET = int;
namespace {
constexpr uintptr_t kNoSocket = static_cast<uintptr_t>(-1);
int CloseNative(uintptr_t h) { return ::close(static_cast<int>(h)); }
bool LastWouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }
int DontWaitFlag() { return MSG_DONTWAIT; }
void SetBlocking(uintptr_t, bool) {}
constexpr int kShutdownSend = SHUT_WR;
} // namespace
#endif

namespace testsupport {

namespace {

SOCKET Native(uintptr_t h) { return static_cast<SOCKET>(h); }

sockaddr_in LoopbackAddress(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Runs a call with the socket non-blocking for its duration when asked to.
template <typename F> long long MaybeWithoutWaiting(uintptr_t h, bool dontWait, F call)
{
    const bool switchMode = dontWait && DontWaitFlag() == 0;
    if (switchMode)
        SetBlocking(h, false);
    const long long rc = call(dontWait ? DontWaitFlag() : 0);
    if (switchMode)
        SetBlocking(h, true);
    return rc;
}

} // namespace

void StartSocketsOnce()
{
#ifdef _WIN32
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
#endif
}

bool RunningUnderWine()
{
#ifdef _WIN32
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

RawSocket::RawSocket(Kind kind) : m_handle(kNoSocket)
{
    StartSocketsOnce();
    m_handle = static_cast<uintptr_t>(::socket(AF_INET, kind == Kind::Stream ? SOCK_STREAM : SOCK_DGRAM,
                                               kind == Kind::Stream ? IPPROTO_TCP : IPPROTO_UDP));
    EXPECT_NE(m_handle, kNoSocket) << "no socket could be made";
}

RawSocket::RawSocket(RawSocket &&other) noexcept : m_handle(std::exchange(other.m_handle, kNoSocket)) {}

RawSocket &RawSocket::operator=(RawSocket &&other) noexcept
{
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, kNoSocket);
    }
    return *this;
}

RawSocket::~RawSocket() { Close(); }

bool RawSocket::Bind(uint16_t port)
{
    const sockaddr_in a = LoopbackAddress(port);
    return ::bind(Native(m_handle), reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
}

bool RawSocket::BindAny(uint16_t port)
{
    sockaddr_in a = LoopbackAddress(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    return ::bind(Native(m_handle), reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
}

bool RawSocket::Listen(int backlog) { return ::listen(Native(m_handle), backlog) == 0; }

bool RawSocket::Connect(uint16_t port)
{
    const sockaddr_in a = LoopbackAddress(port);
    return ::connect(Native(m_handle), reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
}

RawSocket RawSocket::Accept()
{
    return RawSocket(static_cast<uintptr_t>(::accept(Native(m_handle), nullptr, nullptr)));
}

uint16_t RawSocket::LocalPort() const
{
    sockaddr_in a{};
    NativeLength length = sizeof a;
    if (::getsockname(Native(m_handle), reinterpret_cast<sockaddr *>(&a), &length) != 0)
        return 0;
    return ntohs(a.sin_port);
}

long long RawSocket::Result(long long rc)
{
    m_wouldBlock = rc < 0 && LastWouldBlock();
    return rc;
}

long long RawSocket::Send(const void *data, size_t length, bool dontWait)
{
    return Result(MaybeWithoutWaiting(m_handle, dontWait, [&](int flags) {
        return static_cast<long long>(
            ::send(Native(m_handle), static_cast<const char *>(data), static_cast<int>(length), flags));
    }));
}

long long RawSocket::SendTo(uint16_t port, const void *data, size_t length)
{
    const sockaddr_in a = LoopbackAddress(port);
    return Result(
        static_cast<long long>(::sendto(Native(m_handle), static_cast<const char *>(data), static_cast<int>(length), 0,
                                        reinterpret_cast<const sockaddr *>(&a), sizeof a)));
}

long long RawSocket::Receive(void *buffer, size_t length, bool dontWait)
{
    return Result(MaybeWithoutWaiting(m_handle, dontWait, [&](int flags) {
        return static_cast<long long>(
            ::recv(Native(m_handle), static_cast<char *>(buffer), static_cast<int>(length), flags));
    }));
}

bool RawSocket::ShutdownSend() { return ::shutdown(Native(m_handle), kShutdownSend) == 0; }

void SetHardClose(long long handle)
{
    linger hard{};
    hard.l_onoff = 1;
    hard.l_linger = 0;
    ::setsockopt(Native(static_cast<uintptr_t>(handle)), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&hard),
                 sizeof hard);
}

void RawSocket::Close()
{
    if (m_handle != kNoSocket)
        CloseNative(std::exchange(m_handle, kNoSocket));
}

bool RawSocket::IsOpen() const { return m_handle != kNoSocket; }

UdpPeer::UdpPeer()
{
    EXPECT_TRUE(socket.Bind(0));
    port = socket.LocalPort();
}

uint16_t FreePort(RawSocket::Kind kind)
{
    RawSocket s(kind);
    s.Bind(0);
    return s.LocalPort();
}

} // namespace testsupport
