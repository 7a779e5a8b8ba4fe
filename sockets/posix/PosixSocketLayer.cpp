#include "SocketLayer.h"
#include "ErrorMapping.h"
#include "SocketErrors.h"

#include "LookupService.h"
#include "MachineAddress.h"
#include "NativeAddress.h"
#include "ReadinessWatch.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace socklayer {

namespace {

// What the layer knows of each socket it opened. The stamp is new for every socket,
// so records posted for a closed descriptor are told apart from those of a later
// socket that got the same number.
struct Descriptor {
    uint64_t stamp = 0;
    SocketKind kind = SocketKind::Stream;
    SocketRole role = SocketRole::Idle;
    std::unique_ptr<ReadinessWatch> watch;
};

std::mutex tableMutex;
std::map<int, Descriptor> descriptors;
uint64_t nextStamp = 1;

// The descriptor record of h, or nullptr; callers hold tableMutex.
Descriptor *Find(int32_t h)
{
    const auto it = descriptors.find(h);
    return it == descriptors.end() ? nullptr : &it->second;
}

void SetRole(int32_t h, SocketRole role)
{
    std::lock_guard lock(tableMutex);
    if (Descriptor *d = Find(h)) {
        d->role = role;
        if (d->watch)
            d->watch->SetRole(role);
    }
}

template <typename F> void WithWatch(int32_t h, F f)
{
    std::lock_guard lock(tableMutex);
    if (Descriptor *d = Find(h); d && d->watch)
        f(*d->watch);
}

// What a send gave, with the readiness bookkeeping of a send that would block. The
// caller's errno is passed in: the bookkeeping may run toolkit code that changes it.
int32_t SendResult(int32_t h, ssize_t n, int error)
{
    if (n >= 0)
        return static_cast<int32_t>(n);
    if (error == EAGAIN || error == EWOULDBLOCK)
        WithWatch(h, [](ReadinessWatch &w) { w.WouldBlock(); });
    return Fail(ErrnoToWinsock(error));
}

// An accept that failed for a want of descriptors or memory, which only time or a
// closed descriptor mends.
bool OutOfResources(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

// A descriptor of the layer was closed: listeners held back for want of one try again.
void ResumeStalledAccepts()
{
    std::lock_guard lock(tableMutex);
    if (ReadinessWatch::StalledCount() == 0)
        return;
    for (auto &[fd, d] : descriptors)
        if (d.watch && d.watch->IsAcceptStalled())
            d.watch->ResumeAccept();
}

int32_t Adopt(int fd, SocketKind kind, SocketRole role)
{
    std::lock_guard lock(tableMutex);
    Descriptor &d = descriptors[fd];
    d = Descriptor{};
    d.stamp = nextStamp++;
    d.kind = kind;
    d.role = role;
    return fd;
}

} // namespace

int32_t Startup()
{
    SetLastError(0);
    return 0;
}

int32_t Cleanup()
{
    LookupService::Instance().Shutdown();
    return 0;
}

int32_t CreateSocket(SocketKind kind)
{
    const int type = (kind == SocketKind::Stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC;
    const int fd = ::socket(AF_INET, type, kind == SocketKind::Stream ? IPPROTO_TCP : IPPROTO_UDP);
    if (fd < 0)
        return FailLast();
    return Adopt(fd, kind, kind == SocketKind::Datagram ? SocketRole::Datagram : SocketRole::Idle);
}

int32_t CloseSocket(int32_t h)
{
    std::unique_ptr<ReadinessWatch> watch;
    {
        std::lock_guard lock(tableMutex);
        const auto it = descriptors.find(h);
        if (it == descriptors.end())
            return Fail(sockerr::NotASocket);
        watch = std::move(it->second.watch);
        descriptors.erase(it);
    }
    // The notifiers must go before the descriptor they watch.
    watch.reset();
    if (::close(h) != 0 && errno != EINTR)
        return FailLast();
    ResumeStalledAccepts();
    return 0;
}

int32_t Bind(int32_t h, SocketAddress local)
{
    const sockaddr_in s = ToSockaddr(local);
    if (::bind(h, reinterpret_cast<const sockaddr *>(&s), sizeof s) != 0)
        return FailLast();
    return 0;
}

int32_t Connect(int32_t h, SocketAddress remote)
{
    const sockaddr_in s = ToSockaddr(remote);
    bool datagram = false;
    {
        std::lock_guard lock(tableMutex);
        if (const Descriptor *d = Find(h))
            datagram = d->kind == SocketKind::Datagram;
    }
    // A datagram socket only gets a default peer; its readiness does not change.
    if (datagram) {
        if (::connect(h, reinterpret_cast<const sockaddr *>(&s), sizeof s) != 0)
            return FailLast();
        return 0;
    }
    if (::connect(h, reinterpret_cast<const sockaddr *>(&s), sizeof s) == 0) {
        SetRole(h, SocketRole::Connected);
        WithWatch(h, [](ReadinessWatch &w) { w.ConnectSucceeded(); });
        return 0;
    }
    const int e = errno;
    if (e == EINPROGRESS) {
        SetRole(h, SocketRole::Connecting);
        return Fail(sockerr::WouldBlock);
    }
    if (e == ECONNREFUSED || e == ETIMEDOUT || e == ENETUNREACH || e == EHOSTUNREACH) {
        // Windows reports these through FD_CONNECT; do the same when the socket is
        // watched, so a refused connect never shows up as a synchronous failure.
        bool watched = false;
        WithWatch(h, [&](ReadinessWatch &w) {
            watched = true;
            w.ConnectFailed(ErrnoToWinsock(e));
        });
        if (watched)
            return Fail(sockerr::WouldBlock);
    }
    return Fail(ErrnoToWinsock(e));
}

int32_t Listen(int32_t h, int32_t backlog)
{
    if (::listen(h, backlog) != 0)
        return FailLast();
    SetRole(h, SocketRole::Listening);
    return 0;
}

int32_t Accept(int32_t h, SocketAddress *peer)
{
    sockaddr_in s{};
    socklen_t length = sizeof s;
    const int fd = ::accept4(h, reinterpret_cast<sockaddr *>(&s), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    const int e = errno;
    if (fd < 0 && OutOfResources(e))
        WithWatch(h, [](ReadinessWatch &w) { w.AcceptStalled(); });
    else
        WithWatch(h, [](ReadinessWatch &w) { w.Accepted(); });
    if (fd < 0)
        return Fail(ErrnoToWinsock(e));
    if (peer)
        *peer = FromSockaddr(s);

    std::lock_guard lock(tableMutex);
    Descriptor &d = descriptors[fd];
    d = Descriptor{};
    d.stamp = nextStamp++;
    d.kind = SocketKind::Stream;
    d.role = SocketRole::Connected;
    // The accepted socket inherits the listening socket's event selection.
    if (Descriptor *listener = Find(h); listener && listener->watch) {
        const ReadinessWatch &lw = *listener->watch;
        d.watch = std::make_unique<ReadinessWatch>(fd, d.stamp, SocketRole::Connected, lw.Loop(), lw.Poster(),
                                                   lw.MessageNumber(), lw.Events());
        d.watch->AnnounceWritable();
    }
    return fd;
}

int32_t Send(int32_t h, const void *data, int32_t length)
{
    const ssize_t n = ::send(h, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    return SendResult(h, n, errno);
}

int32_t SendGather(int32_t h, const std::span<const uint8_t> *pieces, size_t count)
{
    iovec io[kMaxGatherPieces];
    count = std::min(count, kMaxGatherPieces);
    for (size_t i = 0; i < count; ++i)
        io[i] = iovec{const_cast<uint8_t *>(pieces[i].data()), pieces[i].size()};
    msghdr m{};
    m.msg_iov = io;
    m.msg_iovlen = count;
    const ssize_t n = ::sendmsg(h, &m, MSG_NOSIGNAL);
    return SendResult(h, n, errno);
}

int32_t SendTo(int32_t h, const void *data, int32_t length, SocketAddress to)
{
    const sockaddr_in s = ToSockaddr(to);
    const ssize_t n =
        ::sendto(h, data, static_cast<size_t>(length), MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&s), sizeof s);
    return SendResult(h, n, errno);
}

int32_t Shutdown(int32_t h)
{
    if (::shutdown(h, SHUT_WR) != 0)
        return FailLast();
    return 0;
}

int32_t Recv(int32_t h, void *buffer, int32_t length, bool peek) { return RecvFrom(h, buffer, length, peek, nullptr); }

void RearmRead(int32_t h)
{
    WithWatch(h, [](ReadinessWatch &w) { w.RearmRead(); });
}

int32_t RecvFrom(int32_t h, void *buffer, int32_t length, bool peek, SocketAddress *from, bool rearm)
{
    sockaddr_in s{};
    iovec io{buffer, static_cast<size_t>(length)};
    msghdr m{};
    m.msg_name = &s;
    m.msg_namelen = sizeof s;
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    const ssize_t n = ::recvmsg(h, &m, peek ? MSG_PEEK : 0);
    const int e = errno;
    WithWatch(h,
              [&](ReadinessWatch &w) { w.Received(static_cast<long>(n), static_cast<long>(length), peek, e, rearm); });
    if (from)
        *from = m.msg_namelen >= sizeof s ? FromSockaddr(s) : SocketAddress{};
    if (n < 0)
        return Fail(ErrnoToWinsock(e));
    // A datagram cut off by a short buffer is an error on Windows, not a success.
    if (m.msg_flags & MSG_TRUNC)
        return Fail(sockerr::MessageTooLong);
    return static_cast<int32_t>(n);
}

int32_t PendingBytes(int32_t h, uint32_t *count)
{
    int n = 0;
    if (::ioctl(h, FIONREAD, &n) != 0)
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
    const int rc = ::getaddrinfo(text.c_str(), nullptr, &hints, &result);
    if (rc != 0) {
        const int32_t error = GaiToWinsock(rc);
        SetLastError(error);
        return error;
    }
    *address = reinterpret_cast<const sockaddr_in *>(result->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(result);
    return 0;
}

int32_t GetHostName(std::string *name)
{
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return FailLast();
    *name = buffer;
    return 0;
}

int32_t GetMachineAddress(uint32_t *address)
{
    if (const int error = machineaddress::Find(address); error != 0)
        return Fail(ErrnoToWinsock(error));
    return 0;
}

int32_t AsyncSelect(int32_t h, IEventLoop &loop, std::shared_ptr<IMessagePoster> poster, uint32_t msg, int32_t events)
{
    std::unique_ptr<ReadinessWatch> old;
    std::lock_guard lock(tableMutex);
    Descriptor *d = Find(h);
    if (!d)
        return Fail(sockerr::NotASocket);
    if (events != 0 && !poster)
        return Fail(sockerr::InvalidArgument);
    old = std::move(d->watch);
    // A watch learns of a completed connect before anybody else; keep what it knew.
    if (old)
        d->role = old->Role();
    if (events != 0)
        d->watch = std::make_unique<ReadinessWatch>(h, d->stamp, d->role, loop, std::move(poster), msg, events);
    return 0;
}

bool IsCurrent(const Message &message)
{
    if (message.stamp == 0)
        return true;
    if (message.stamp & LookupService::kStampFlag)
        return LookupService::Instance().Claim(static_cast<int32_t>(message.stamp & 0x7FFFFFFFu));
    std::lock_guard lock(tableMutex);
    const Descriptor *d = Find(message.wParam);
    return d && d->stamp == message.stamp;
}

int32_t AsyncGetHostByName(std::shared_ptr<IMessagePoster> poster, uint32_t msg, std::string name, void *buffer,
                           int32_t bufferLength)
{
    return LookupService::Instance().Start(std::move(poster), msg, std::move(name), buffer, bufferLength);
}

int32_t CancelAsyncRequest(int32_t lookupHandle) { return LookupService::Instance().Cancel(lookupHandle); }

} // namespace socklayer
