/*
 * Gives the HTTP library a stream for one request: reads first drain the bytes already gathered,
 * then come from the socket, and every wait counts against one fixed deadline instead of
 * restarting. Taken counts all bytes handed to the library, from the buffer and the socket alike,
 * while Rest returns the buffered bytes it never took. Socket calls use MSG_DONTWAIT and wait only
 * through poll, so a read or write ends by the deadline.
 */
#include "DeadlineStream.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace temperd {

namespace {

void AddressOf(const sockaddr_storage &address, std::string &ip, int &port)
{
    // A family other than IPv4 or IPv6 leaves ip empty and port unchanged.
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

} // namespace

DeadlineStream::DeadlineStream(int fd, std::string bytes, std::chrono::steady_clock::time_point deadline)
    : m_fd(fd), m_bytes(std::move(bytes)), m_deadline(deadline)
{
}

bool DeadlineStream::WaitFor(short events) const
{
    for (;;) {
        // Rounded up so that time left under a millisecond still gets one poll; each poll is
        // capped at a minute and the loop works out again what is left.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fd{m_fd, events, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 60 * 1000)));
        if (ready > 0)
            return true;
        // A signal restarts the wait with the time then left; a timeout loops and ends at the
        // check above.
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// Buffered bytes count as readable without touching the socket.
bool DeadlineStream::is_readable() const { return m_offset < m_bytes.size() || WaitFor(POLLIN); }

bool DeadlineStream::is_writable() const { return WaitFor(POLLOUT); }

ssize_t DeadlineStream::read(char *ptr, size_t size)
{
    // The buffer goes first so bytes read while the header was awaited reach the library in order,
    // before anything new.
    if (m_offset < m_bytes.size()) {
        const std::size_t n = std::min(size, m_bytes.size() - m_offset);
        std::memcpy(ptr, m_bytes.data() + m_offset, n);
        m_offset += n;
        m_taken += n;
        return static_cast<ssize_t>(n);
    }
    for (;;) {
        if (!WaitFor(POLLIN))
            return -1;
        // A return of 0 means the peer closed, and is passed on as 0.
        const ssize_t got = ::recv(m_fd, ptr, size, MSG_DONTWAIT);
        if (got >= 0) {
            m_taken += static_cast<std::size_t>(got);
            return got;
        }
        // A would-block after poll said ready sends the loop back to wait again.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return -1;
    }
}

ssize_t DeadlineStream::write(const char *ptr, size_t size)
{
    for (;;) {
        // The send is tried first and waits only when the socket buffer is full; MSG_NOSIGNAL
        // turns a closed peer into an error instead of SIGPIPE.
        const ssize_t sent = ::send(m_fd, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent >= 0)
            return sent;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return -1;
        if (!WaitFor(POLLOUT))
            return -1;
    }
}

void DeadlineStream::get_remote_ip_and_port(std::string &ip, int &port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        AddressOf(address, ip, port);
}

void DeadlineStream::get_local_ip_and_port(std::string &ip, int &port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        AddressOf(address, ip, port);
}

} // namespace temperd
