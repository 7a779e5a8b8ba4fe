#pragma once

// The POSIX layer's translation of errno and getaddrinfo results into the Windows
// Sockets numbers that the rest of the library speaks.

#include <cstdint>

namespace socklayer {

int32_t ErrnoToWinsock(int errnoValue);
int32_t GaiToWinsock(int gaiError);

} // namespace socklayer
