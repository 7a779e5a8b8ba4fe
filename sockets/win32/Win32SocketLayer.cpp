// The socket calls on Windows Sockets itself. The Windows-shaped interface was made
// after this API, so most calls pass straight through; the layer adds what the
// interface promises beyond Winsock:
//  - readiness goes to one hidden message-only window of the layer (WSAAsyncSelect),
//    which hands each notice to the poster the socket was selected with, stamped so
//    that notices of a closed socket whose handle came back are dropped;
//  - a receive that asked not to re-arm holds FD_READ back until RearmRead;
//  - an accept that failed for want of handles or memory holds FD_ACCEPT back until
//    one of the layer's sockets closes or a quarter of a second passed;
//  - look-ups run on WSAAsyncGetHostByName, completed through the same window.
#include "SocketErrors.h"
#include "SocketLayer.h"

#include "MachineAddress.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

#ifndef SIO_UDP_CONNRESET
// Older MinGW headers lack it; the value is Windows' own.
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace socklayer {

namespace {

constexpr UINT kSocketNotice = WM_USER + 1;
constexpr UINT kLookupNotice = WM_USER + 2;
constexpr UINT_PTR kAcceptRetryTimer = 1;
constexpr UINT kAcceptRetryMs = 250;
constexpr uint64_t kLookupStamp = uint64_t{1} << 63;
constexpr wchar_t kWindowClass[] = L"NivalisSockets";

struct Selection {
    std::shared_ptr<IMessagePoster> poster;
    uint32_t msg = 0;
    int32_t events = 0;
};

struct SocketEntry {
    uint64_t stamp = 0;
    SocketKind kind = SocketKind::Stream;
    std::optional<Selection> selection;
    bool readHeld = false;
    bool readMissed = false;
    bool acceptHeld = false;
    bool acceptMissed = false;
    // A datagram socket reports FD_WRITE only after a send that would have blocked, as
    // the interface says; Winsock also posts one when the socket is selected.
    bool sendBlocked = false;
};

struct LookupEntry {
    HANDLE task = nullptr;
    std::shared_ptr<IMessagePoster> poster;
    uint32_t msg = 0;
    bool done = false;
};

// Everything here runs on the UI thread: Winsock posts to the window of that thread.
struct LayerState {
    HWND window = nullptr;
    int startups = 0;
    std::map<int32_t, SocketEntry> sockets;
    uint64_t nextStamp = 1;
    std::map<int32_t, LookupEntry> lookups;
    int32_t nextLookup = 1;
};

LayerState &State()
{
    static LayerState state;
    return state;
}

SOCKET Native(int32_t h) { return static_cast<SOCKET>(static_cast<uint32_t>(h)); }

int32_t Fail(int32_t number)
{
    ::WSASetLastError(number);
    return kSocketError;
}

int32_t FailLast() { return Fail(::WSAGetLastError()); }

SocketEntry *Find(int32_t h)
{
    auto &sockets = State().sockets;
    const auto it = sockets.find(h);
    return it == sockets.end() ? nullptr : &it->second;
}

sockaddr_in ToSockaddr(SocketAddress a)
{
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_addr.s_addr = a.address;
    s.sin_port = htons(a.port);
    return s;
}

SocketAddress FromSockaddr(const sockaddr_in &s) { return {s.sin_addr.s_addr, ntohs(s.sin_port)}; }

void Forward(int32_t h, const SocketEntry &entry, int32_t event, int32_t error)
{
    if (!entry.selection)
        return;
    Message m;
    m.msg = entry.selection->msg;
    m.wParam = h;
    m.lParam = (event & 0xFFFF) | (error << 16);
    m.stamp = entry.stamp;
    entry.selection->poster->Post(m);
}

int32_t NativeEvents(int32_t events) { return events & FD_ALL_EVENTS; }

void ReleaseHeldAccepts()
{
    for (auto &[h, entry] : State().sockets) {
        if (!entry.acceptHeld)
            continue;
        entry.acceptHeld = false;
        if (std::exchange(entry.acceptMissed, false))
            Forward(h, entry, FD_ACCEPT, 0);
    }
}

void OnSocketNotice(WPARAM wParam, LPARAM lParam)
{
    const int32_t h = static_cast<int32_t>(wParam);
    SocketEntry *entry = Find(h);
    if (!entry || !entry->selection)
        return;
    const int32_t event = WSAGETSELECTEVENT(lParam);
    const int32_t error = WSAGETSELECTERROR(lParam);
    if (event == FD_READ && entry->readHeld) {
        entry->readMissed = true;
        return;
    }
    if (event == FD_ACCEPT && entry->acceptHeld) {
        entry->acceptMissed = true;
        return;
    }
    if (event == FD_WRITE && entry->kind == SocketKind::Datagram && !std::exchange(entry->sendBlocked, false))
        return;
    Forward(h, *entry, event, error);
}

void OnLookupNotice(WPARAM wParam, LPARAM lParam)
{
    const HANDLE task = reinterpret_cast<HANDLE>(wParam);
    for (auto &[handle, lookup] : State().lookups) {
        if (lookup.task != task || lookup.done)
            continue;
        lookup.done = true;
        Message m;
        m.msg = lookup.msg;
        m.wParam = handle;
        m.lParam = WSAGETASYNCERROR(lParam) << 16;
        m.stamp = kLookupStamp | static_cast<uint32_t>(handle);
        lookup.poster->Post(m);
        return;
    }
}

LRESULT CALLBACK LayerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kSocketNotice: OnSocketNotice(wParam, lParam); return 0;
    case kLookupNotice: OnLookupNotice(wParam, lParam); return 0;
    case WM_TIMER:
        if (wParam == kAcceptRetryTimer) {
            ::KillTimer(window, kAcceptRetryTimer);
            ReleaseHeldAccepts();
        }
        return 0;
    default: return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND LayerWindow()
{
    LayerState &s = State();
    if (s.window)
        return s.window;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &LayerWindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass);
    s.window = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    return s.window;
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
    SocketEntry entry;
    entry.stamp = State().nextStamp++;
    entry.kind = kind;
    State().sockets[h] = entry;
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
    for (auto &[handle, lookup] : s.lookups)
        if (!lookup.done)
            ::WSACancelAsyncRequest(lookup.task);
    s.lookups.clear();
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
    ::WSAAsyncSelect(Native(h), LayerWindow(), 0, 0);
    State().sockets.erase(h);
    if (::closesocket(Native(h)) == SOCKET_ERROR)
        return FailLast();
    // A handle came free: a listener that ran out of them may try again.
    ReleaseHeldAccepts();
    return 0;
}

int32_t Bind(int32_t h, SocketAddress local)
{
    const sockaddr_in a = ToSockaddr(local);
    if (::bind(Native(h), reinterpret_cast<const sockaddr *>(&a), sizeof a) == SOCKET_ERROR)
        return FailLast();
    return 0;
}

int32_t Connect(int32_t h, SocketAddress remote)
{
    const sockaddr_in a = ToSockaddr(remote);
    if (::connect(Native(h), reinterpret_cast<const sockaddr *>(&a), sizeof a) == SOCKET_ERROR)
        return FailLast();
    return 0;
}

int32_t Listen(int32_t h, int32_t backlog)
{
    if (::listen(Native(h), backlog) == SOCKET_ERROR)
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
    const SOCKET native = ::accept(Native(h), reinterpret_cast<sockaddr *>(&a), &length);
    if (native == INVALID_SOCKET) {
        const int error = ::WSAGetLastError();
        if (error == sockerr::TooManyOpenFiles || error == sockerr::NoBufferSpace) {
            listener->acceptHeld = true;
            ::SetTimer(LayerWindow(), kAcceptRetryTimer, kAcceptRetryMs, nullptr);
        }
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
    return SendResult(::send(Native(h), static_cast<const char *>(data), length, 0));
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
    if (::WSASend(Native(h), buffers, static_cast<DWORD>(count), &sent, 0, nullptr, nullptr) == SOCKET_ERROR)
        return FailLast();
    return static_cast<int32_t>(sent);
}

int32_t SendTo(int32_t h, const void *data, int32_t length, SocketAddress to)
{
    const sockaddr_in a = ToSockaddr(to);
    const int rc = ::sendto(Native(h), static_cast<const char *>(data), length, 0,
                            reinterpret_cast<const sockaddr *>(&a), sizeof a);
    if (rc == SOCKET_ERROR && ::WSAGetLastError() == sockerr::WouldBlock)
        if (SocketEntry *entry = Find(h))
            entry->sendBlocked = true;
    return SendResult(rc);
}

int32_t Recv(int32_t h, void *buffer, int32_t length, bool peek)
{
    return SendResult(::recv(Native(h), static_cast<char *>(buffer), length, peek ? MSG_PEEK : 0));
}

void RearmRead(int32_t h)
{
    SocketEntry *entry = Find(h);
    if (!entry)
        return;
    entry->readHeld = false;
    const bool missed = std::exchange(entry->readMissed, false);
    // An FD_READ left unanswered is not posted again by Winsock until a receive; the
    // layer posts it itself while bytes wait.
    u_long waiting = 0;
    ::ioctlsocket(Native(h), FIONREAD, &waiting);
    if (missed || waiting > 0)
        Forward(h, *entry, FD_READ, 0);
}

int32_t RecvFrom(int32_t h, void *buffer, int32_t length, bool peek, SocketAddress *from, bool rearm)
{
    sockaddr_in a{};
    int size = sizeof a;
    const int rc = ::recvfrom(Native(h), static_cast<char *>(buffer), length, peek ? MSG_PEEK : 0,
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
    if (::shutdown(Native(h), SD_SEND) == SOCKET_ERROR)
        return FailLast();
    return 0;
}

int32_t GetSockName(int32_t h, SocketAddress *local)
{
    sockaddr_in a{};
    int length = sizeof a;
    if (::getsockname(Native(h), reinterpret_cast<sockaddr *>(&a), &length) == SOCKET_ERROR)
        return FailLast();
    if (a.sin_family != AF_INET)
        return Fail(sockerr::AddressFamilyNotSupported);
    if (local)
        *local = FromSockaddr(a);
    return 0;
}

int32_t GetPeerName(int32_t h, SocketAddress *peer)
{
    sockaddr_in a{};
    int length = sizeof a;
    if (::getpeername(Native(h), reinterpret_cast<sockaddr *>(&a), &length) == SOCKET_ERROR)
        return FailLast();
    if (a.sin_family != AF_INET)
        return Fail(sockerr::AddressFamilyNotSupported);
    if (peer)
        *peer = FromSockaddr(a);
    return 0;
}

namespace {
int NativeOption(SocketOption option)
{
    switch (option) {
    case SocketOption::ReceiveBuffer: return SO_RCVBUF;
    case SocketOption::SendBuffer: return SO_SNDBUF;
    case SocketOption::Broadcast: return SO_BROADCAST;
    case SocketOption::Error: return SO_ERROR;
    case SocketOption::MaxMessageSize: break;
    }
    return -1;
}
} // namespace

int32_t GetOption(int32_t h, SocketOption option, int32_t *value)
{
    if (option == SocketOption::MaxMessageSize) {
        int type = 0;
        int length = sizeof type;
        if (::getsockopt(Native(h), SOL_SOCKET, SO_TYPE, reinterpret_cast<char *>(&type), &length) == SOCKET_ERROR)
            return FailLast();
        // Only message-oriented sockets have a largest message.
        if (type != SOCK_DGRAM)
            return Fail(sockerr::BadProtocolOption);
        *value = kMaxUdpPayload;
        return 0;
    }
    int v = 0;
    int length = sizeof v;
    if (::getsockopt(Native(h), SOL_SOCKET, NativeOption(option), reinterpret_cast<char *>(&v), &length)
        == SOCKET_ERROR)
        return FailLast();
    *value = v;
    return 0;
}

int32_t SetOption(int32_t h, SocketOption option, int32_t value)
{
    if (option == SocketOption::MaxMessageSize || option == SocketOption::Error)
        return Fail(sockerr::BadProtocolOption);
    const int v = value;
    if (::setsockopt(Native(h), SOL_SOCKET, NativeOption(option), reinterpret_cast<const char *>(&v), sizeof v)
        == SOCKET_ERROR)
        return FailLast();
    return 0;
}

int32_t PendingBytes(int32_t h, uint32_t *count)
{
    const SocketEntry *entry = Find(h);
    if (entry && entry->kind == SocketKind::Datagram) {
        // Windows' FIONREAD counts every queued datagram; the interface gives the first.
        static thread_local std::vector<char> scratch(kMaxUdpPayload + 1);
        const int rc = ::recv(Native(h), scratch.data(), static_cast<int>(scratch.size()), MSG_PEEK);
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
    if (::ioctlsocket(Native(h), FIONREAD, &n) == SOCKET_ERROR)
        return FailLast();
    *count = static_cast<uint32_t>(n);
    return 0;
}

int32_t GetHostByName(std::string_view name, uint32_t *address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *result = nullptr;
    const std::string text(name);
    // Windows' getaddrinfo fails with the Windows Sockets numbers themselves.
    if (const int rc = ::getaddrinfo(text.c_str(), nullptr, &hints, &result); rc != 0) {
        ::WSASetLastError(rc);
        return rc;
    }
    *address = reinterpret_cast<const sockaddr_in *>(result->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(result);
    return 0;
}

int32_t GetHostName(std::string *name)
{
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) == SOCKET_ERROR)
        return FailLast();
    *name = buffer;
    return 0;
}

int32_t GetMachineAddress(uint32_t *address)
{
    if (const int error = MachineAddress::Find(address); error != 0)
        return Fail(error);
    return 0;
}

int32_t AsyncSelect(int32_t h, IEventLoop &, std::shared_ptr<IMessagePoster> poster, uint32_t msg, int32_t events)
{
    SocketEntry *entry = Find(h);
    if (!entry)
        return Fail(sockerr::NotASocket);
    if (events != 0 && !poster)
        return Fail(sockerr::InvalidArgument);
    const HWND window = LayerWindow();
    if (!window)
        return Fail(sockerr::NoBufferSpace);
    if (events == 0) {
        entry->selection.reset();
        if (::WSAAsyncSelect(Native(h), window, 0, 0) == SOCKET_ERROR)
            return FailLast();
        return 0;
    }
    entry->selection = Selection{std::move(poster), msg, events};
    if (::WSAAsyncSelect(Native(h), window, kSocketNotice, NativeEvents(events)) == SOCKET_ERROR) {
        entry->selection.reset();
        return FailLast();
    }
    return 0;
}

bool IsCurrent(const Message &message)
{
    if (message.stamp == 0)
        return true;
    if (message.stamp & kLookupStamp) {
        // Claims the completion: a cancelled look-up is gone from the table.
        return State().lookups.erase(static_cast<int32_t>(message.stamp & 0x7FFFFFFFu)) == 1;
    }
    const SocketEntry *entry = Find(message.wParam);
    return entry && entry->stamp == message.stamp;
}

int32_t AsyncGetHostByName(std::shared_ptr<IMessagePoster> poster, uint32_t msg, std::string name, void *buffer,
                           int32_t bufferLength)
{
    LayerState &s = State();
    const HWND window = LayerWindow();
    if (!window) {
        ::WSASetLastError(sockerr::NoBufferSpace);
        return 0;
    }
    const HANDLE task =
        ::WSAAsyncGetHostByName(window, kLookupNotice, name.c_str(), static_cast<char *>(buffer), bufferLength);
    if (!task)
        return 0;
    const int32_t handle = s.nextLookup++;
    if (s.nextLookup > 0x7FFFFFFF - 1)
        s.nextLookup = 1;
    s.lookups[handle] = LookupEntry{task, std::move(poster), msg, false};
    return handle;
}

int32_t CancelAsyncRequest(int32_t lookupHandle)
{
    LayerState &s = State();
    const auto it = s.lookups.find(lookupHandle);
    if (it == s.lookups.end())
        return Fail(sockerr::InvalidArgument);
    if (!it->second.done)
        ::WSACancelAsyncRequest(it->second.task);
    s.lookups.erase(it);
    return 0;
}

uint32_t FirstHostEntryAddress(const void *buffer)
{
    const auto entry = static_cast<const hostent *>(buffer);
    if (!entry || !entry->h_addr_list || !entry->h_addr_list[0] || entry->h_length != 4)
        return kInaddrNone;
    uint32_t address = 0;
    std::memcpy(&address, entry->h_addr_list[0], sizeof address);
    return address;
}

} // namespace socklayer
