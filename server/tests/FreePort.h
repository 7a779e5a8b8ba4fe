#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

// A loopback port of the given socket type (SOCK_DGRAM, SOCK_STREAM) that was free a
// moment ago, for a server a test starts.
inline std::uint16_t FreeLoopbackPort(int type)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof local;
    ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size);
    ::close(fd);
    return ntohs(local.sin_port);
}
