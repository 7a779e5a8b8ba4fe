#pragma once
// What the temperd benchmarks share: the loopback address they talk to temperd on, and a
// field of a process's /proc status in KiB (its resident memory).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace temperdbench {

inline sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A field such as "VmRSS:" or "VmHWM:" of /proc/PID/status, in KiB; -1 when not there.
inline long StatusKiB(pid_t pid, const char *field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

} // namespace temperdbench
