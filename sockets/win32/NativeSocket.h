#pragma once

// The Windows side of the socket calls that are written once for both layers
// (SocketQueries.cpp, NativeAddress.h): the native handle, length type and failures.

#include <winsock2.h>

#include <cstdint>

namespace socklayer::native {

using Handle = SOCKET;
using Length = int;

inline Handle Of(int32_t h) { return static_cast<SOCKET>(static_cast<uint32_t>(h)); }

inline bool Failed(int result) { return result == SOCKET_ERROR; }

// Windows Sockets speaks its own numbers already.
inline int32_t LastFailure() { return ::WSAGetLastError(); }

inline int32_t PendingErrorNumber(int value) { return value; }

} // namespace socklayer::native
