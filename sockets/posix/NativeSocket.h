#pragma once

// The POSIX side of the socket calls that are written once for both layers
// (SocketQueries.cpp, NativeAddress.h): the native handle, length type and failures.

#include "ErrorMapping.h"

#include <cerrno>
#include <cstdint>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace socklayer::native {

using Handle = int;
using Length = socklen_t;

inline Handle Of(int32_t h) { return h; }

// getsockname, getpeername, getsockopt and setsockopt give 0 on success.
inline bool Failed(int result) { return result != 0; }

// Why the last call failed, as a Windows Sockets number.
inline int32_t LastFailure() { return ErrnoToWinsock(errno); }

// The value of SO_ERROR, an errno, as a Windows Sockets number.
inline int32_t PendingErrorNumber(int value) { return ErrnoToWinsock(value); }

} // namespace socklayer::native
