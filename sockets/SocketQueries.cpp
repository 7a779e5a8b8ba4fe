// The calls that ask a socket about itself (its addresses and options), written once:
// the platforms differ only in what NativeSocket.h gives.
// First: Windows' headers define the FD_ names as macros.
#include "SocketLayer.h"

#include "NativeAddress.h"
#include "NativeSocket.h"
#include "SocketErrors.h"

#include <cstring>

namespace socklayer {

namespace {

using Query = int (*)(native::Handle, sockaddr *, native::Length *);

int32_t QueryAddress(int32_t h, Query query, SocketAddress *into)
{
    sockaddr_in s{};
    native::Length length = sizeof s;
    if (native::Failed(query(native::Of(h), reinterpret_cast<sockaddr *>(&s), &length)))
        return FailLast();
    if (s.sin_family != AF_INET)
        return Fail(sockerr::AddressFamilyNotSupported);
    if (into)
        *into = FromSockaddr(s);
    return 0;
}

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

int32_t GetSockName(int32_t h, SocketAddress *local)
{
    return QueryAddress(
        h, [](native::Handle s, sockaddr *a, native::Length *n) { return ::getsockname(s, a, n); }, local);
}

int32_t GetPeerName(int32_t h, SocketAddress *peer)
{
    return QueryAddress(
        h, [](native::Handle s, sockaddr *a, native::Length *n) { return ::getpeername(s, a, n); }, peer);
}

int32_t GetOption(int32_t h, SocketOption option, int32_t *value)
{
    if (option == SocketOption::MaxMessageSize) {
        int type = 0;
        native::Length length = sizeof type;
        if (native::Failed(::getsockopt(native::Of(h), SOL_SOCKET, SO_TYPE, reinterpret_cast<char *>(&type), &length)))
            return FailLast();
        // Only message-oriented sockets have a largest message.
        if (type != SOCK_DGRAM)
            return Fail(sockerr::BadProtocolOption);
        *value = kMaxUdpPayload;
        return 0;
    }
    int v = 0;
    native::Length length = sizeof v;
    if (native::Failed(
            ::getsockopt(native::Of(h), SOL_SOCKET, NativeOption(option), reinterpret_cast<char *>(&v), &length)))
        return FailLast();
    *value = option == SocketOption::Error ? native::PendingErrorNumber(v) : v;
    return 0;
}

int32_t SetOption(int32_t h, SocketOption option, int32_t value)
{
    if (option == SocketOption::MaxMessageSize || option == SocketOption::Error)
        return Fail(sockerr::BadProtocolOption);
    const int v = value;
    if (native::Failed(::setsockopt(native::Of(h), SOL_SOCKET, NativeOption(option), reinterpret_cast<const char *>(&v),
                                    sizeof v)))
        return FailLast();
    return 0;
}

// A look-up's answer is a host entry in the same shape on both platforms.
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
