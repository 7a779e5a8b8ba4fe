#pragma once

// The layer's IPv4 endpoint to and from the platform's sockaddr_in, and the failure
// return of a socket call: the same on both layers.

// First: Windows' headers define the FD_ names as macros.
#include "SocketLayer.h"

#include "NativeSocket.h"

namespace socklayer {

inline sockaddr_in ToSockaddr(SocketAddress a)
{
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = htons(a.port);
    s.sin_addr.s_addr = a.address;
    return s;
}

inline SocketAddress FromSockaddr(const sockaddr_in &s) { return SocketAddress{s.sin_addr.s_addr, ntohs(s.sin_port)}; }

// Leaves number as the last error and gives kSocketError, as a failed call does.
inline int32_t Fail(int32_t number)
{
    SetLastError(number);
    return kSocketError;
}

inline int32_t FailLast() { return Fail(native::LastFailure()); }

} // namespace socklayer
