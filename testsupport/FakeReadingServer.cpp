/*
 * Runs a UDP server on its own thread. Start binds the datagram socket and starts Serve, which
 * records each datagram it receives as a request and answers the sender with the current reply
 * unless that reply is empty. SetReply, Requests and the thread share m_reply and m_requests under
 * m_mutex. The destructor stops and joins the thread before it closes the socket.
 */
#include "FakeReadingServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

FakeReadingServer::~FakeReadingServer()
{
    // Serve wakes from poll at least every 100 ms, so the join below waits at most about that
    // long.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        close(m_fd);
}

bool FakeReadingServer::Start(const std::string &address, int port)
{
    m_fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (m_fd < 0)
        return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    // The socket stays open on failure; the destructor closes it.
    if (bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0)
        return false;
    m_thread = std::thread([this] { Serve(); });
    return true;
}

void FakeReadingServer::SetReply(const std::string &reply)
{
    std::lock_guard lock(m_mutex);
    m_reply = reply;
}

std::vector<std::string> FakeReadingServer::Requests()
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void FakeReadingServer::Serve()
{
    while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        // A datagram longer than this is recorded cut to 1500 bytes.
        char buffer[1500];
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const ssize_t n = recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&peer), &length);
        if (n < 0)
            continue;
        std::string reply;
        {
            std::lock_guard lock(m_mutex);
            m_requests.emplace_back(buffer, static_cast<size_t>(n));
            // The reply is copied under the lock and sent outside it, so SetReply never waits on
            // sendto.
            reply = m_reply;
        }
        if (!reply.empty())
            sendto(m_fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&peer), length);
    }
}

} // namespace testsupport
