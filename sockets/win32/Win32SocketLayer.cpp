// The socket calls on Windows Sockets itself. The Windows-shaped interface was made
// after this API, so most calls pass straight through; the layer adds what the
// interface promises beyond Winsock: sockets that are non-blocking and not inherited,
// datagram sockets that ignore a peer's port-unreachable, a receive that may hold
// FD_READ back until RearmRead, an accept that failed for want of handles or memory
// holding FD_ACCEPT back (Win32Readiness.h), and the first datagram's size for
// PendingBytes. Readiness and look-ups live beside it (Win32Readiness, Win32Lookups),
// the address and option queries with the POSIX layer's (SocketQueries.cpp).
// First: Windows' headers define the FD_ names as macros.
#include "SocketLayer.h"

#include "NativeAddress.h"
#include "SocketErrors.h"
#include "Win32Lookups.h"
#include "Win32Readiness.h"

#include <winsock2.h>
#include <mstcpip.h>

#ifndef SIO_UDP_CONNRESET
// Older MinGW headers lack it; the value is Windows' own.
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

#include <vector>

namespace socklayer {

using namespace win32;

namespace {

struct LayerState {
    int startups = 0;
};

LayerState &State()
{
    static LayerState state;
    return state;
}

int32_t Adopt(SOCKET native, SocketKind kind)
{
    if (native == INVALID_SOCKET)
        return FailLast();
    // The interface numbers sockets with 32-bit handles; Windows hands out small ones.
    if (native > static_cast<SOCKET>(INT32_MAX)) {
        ::closesocket(native);
        return Fail(sockerr::TooManyOpenFiles);
    }
    // Children started by the program must not inherit the socket.
    ::SetHandleInformation(reinterpret_cast<HANDLE>(native), HANDLE_FLAG_INHERIT, 0);
    u_long nonBlocking = 1;
    ::ioctlsocket(native, FIONBIO, &nonBlocking);
    if (kind == SocketKind::Datagram) {
        // Windows would fail the next receive with 10054 after a datagram to a port
        // nobody listens on; the interface, like POSIX, reports nothing for it.
        BOOL report = FALSE;
        DWORD returned = 0;
        ::WSAIoctl(native, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
    }
    const int32_t h = static_cast<int32_t>(native);
    Enter(h, kind);
    return h;
}

int32_t SendResult(int rc) { return rc == SOCKET_ERROR ? FailLast() : rc; }

} // namespace

int32_t LastError() { return ::WSAGetLastError(); }

void SetLastError(int32_t number) { ::WSASetLastError(number); }

int32_t Startup()
{
    LayerState &s = State();
    if (s.startups == 0) {
        WSADATA data;
        if (const int rc = ::WSAStartup(MAKEWORD(2, 2), &data); rc != 0)
            return Fail(rc);
    }
    ++s.startups;
    ::WSASetLastError(0);
    return 0;
}

int32_t Cleanup()
{
    LayerState &s = State();
    CancelAllLookups();
    if (s.startups > 0 && --s.startups == 0)
        ::WSACleanup();
    return 0;
}

int32_t CreateSocket(SocketKind kind)
{
    const bool stream = kind == SocketKind::Stream;
    return Adopt(::socket(AF_INET, stream ? SOCK_STREAM : SOCK_DGRAM, stream ? IPPROTO_TCP : IPPROTO_UDP), kind);
}

int32_t CloseSocket(int32_t h)
{
    if (!Find(h))
        return Fail(sockerr::NotASocket);
    Forget(h);
    if (::closesocket(native::Of(h)) == SOCKET_ERROR)
        return FailLast();
    // A handle came free: a listener that ran out of them may try again.
    ReleaseHeldAccepts();
    return 0;
}

int32_t Bind(int32_t h, SocketAddress local)
{
    const sockaddr_in a = ToSockaddr(local);
    if (::bind(native::Of(h), reinterpret_cast<const sockaddr *>(&a), sizeof a) == SOCKET_ERROR)
        return FailLast();
    return 0;
}

int32_t Connect(int32_t h, SocketAddress remote)
{
    const sockaddr_in a = ToSockaddr(remote);
    if (::connect(native::Of(h), reinterpret_cast<const sockaddr *>(&a), sizeof a) == SOCKET_ERROR)
        return FailLast();
    return 0;
}

int32_t Listen(int32_t h, int32_t backlog)
{
    if (::listen(native::Of(h), backlog) == SOCKET_ERROR)
        return FailLast();
    return 0;
}

int32_t Accept(int32_t h, SocketAddress *peer)
{
    SocketEntry *listener = Find(h);
    if (!listener)
        return Fail(sockerr::NotASocket);
    sockaddr_in a{};
    int length = sizeof a;
    const SOCKET native = ::accept(native::Of(h), reinterpret_cast<sockaddr *>(&a), &length);
    if (native == INVALID_SOCKET) {
        const int error = ::WSAGetLastError();
        if (error == sockerr::TooManyOpenFiles || error == sockerr::NoBufferSpace)
            HoldAccepts(*listener);
        return Fail(error);
    }
    // Winsock gives the new socket the listener's selection; the layer's table must
    // know it before the first notice for it is handled.
    const std::optional<Selection> selection = listener->selection;
    const int32_t accepted = Adopt(native, SocketKind::Stream);
    if (accepted == kSocketError)
        return kInvalidSocket;
    Find(accepted)->selection = selection;
    if (peer)
        *peer = FromSockaddr(a);
    return accepted;
}

int32_t Send(int32_t h, const void *data, int32_t length)
{
    return SendResult(::send(native::Of(h), static_cast<const char *>(data), length, 0));
}

int32_t SendGather(int32_t h, const std::span<const uint8_t> *pieces, size_t count)
{
    if (count > kMaxGatherPieces)
        return Fail(sockerr::InvalidArgument);
    WSABUF buffers[kMaxGatherPieces];
    for (size_t i = 0; i < count; ++i) {
        buffers[i].buf = reinterpret_cast<char *>(const_cast<uint8_t *>(pieces[i].data()));
        buffers[i].len = static_cast<ULONG>(pieces[i].size());
    }
    DWORD sent = 0;
    if (::WSASend(native::Of(h), buffers, static_cast<DWORD>(count), &sent, 0, nullptr, nullptr) == SOCKET_ERROR)
        return FailLast();
    return static_cast<int32_t>(sent);
}

int32_t SendTo(int32_t h, const void *data, int32_t length, SocketAddress to)
{
    const sockaddr_in a = ToSockaddr(to);
    const int rc = ::sendto(native::Of(h), static_cast<const char *>(data), length, 0,
                            reinterpret_cast<const sockaddr *>(&a), sizeof a);
    if (rc == SOCKET_ERROR && ::WSAGetLastError() == sockerr::WouldBlock)
        if (SocketEntry *entry = Find(h))
            entry->sendBlocked = true;
    return SendResult(rc);
}

int32_t Recv(int32_t h, void *buffer, int32_t length, bool peek)
{
    return SendResult(::recv(native::Of(h), static_cast<char *>(buffer), length, peek ? MSG_PEEK : 0));
}

int32_t RecvFrom(int32_t h, void *buffer, int32_t length, bool peek, SocketAddress *from, bool rearm)
{
    sockaddr_in a{};
    int size = sizeof a;
    const int rc = ::recvfrom(native::Of(h), static_cast<char *>(buffer), length, peek ? MSG_PEEK : 0,
                              reinterpret_cast<sockaddr *>(&a), &size);
    const int error = rc == SOCKET_ERROR ? ::WSAGetLastError() : 0;
    if (!rearm)
        if (SocketEntry *entry = Find(h))
            entry->readHeld = true;
    if (from && (rc != SOCKET_ERROR || error == sockerr::MessageTooLong))
        *from = FromSockaddr(a);
    if (rc == SOCKET_ERROR)
        return Fail(error);
    return rc;
}

int32_t Shutdown(int32_t h)
{
    if (::shutdown(native::Of(h), SD_SEND) == SOCKET_ERROR)
        return FailLast();
    return 0;
}

int32_t PendingBytes(int32_t h, uint32_t *count)
{
    const SocketEntry *entry = Find(h);
    if (entry && entry->kind == SocketKind::Datagram) {
        // Windows' FIONREAD counts every queued datagram; the interface gives the first.
        static thread_local std::vector<char> scratch(kMaxUdpPayload + 1);
        const int rc = ::recv(native::Of(h), scratch.data(), static_cast<int>(scratch.size()), MSG_PEEK);
        if (rc == SOCKET_ERROR) {
            const int error = ::WSAGetLastError();
            if (error != sockerr::WouldBlock)
                return Fail(error);
            *count = 0;
            return 0;
        }
        *count = static_cast<uint32_t>(rc);
        return 0;
    }
    u_long n = 0;
    if (::ioctlsocket(native::Of(h), FIONREAD, &n) == SOCKET_ERROR)
        return FailLast();
    *count = static_cast<uint32_t>(n);
    return 0;
}

} // namespace socklayer
