#include "UdpResponder.h"

#include "ReadingProtocol.h"
#include "TextInput.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace temperd {

UdpResponder::UdpResponder(const ReadingStore &store, unsigned ratePerSecond)
    : m_store(store), m_limiter(ratePerSecond), m_limited(ratePerSecond != 0)
{
}

UdpResponder::~UdpResponder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string UdpResponder::Bind(const std::string &address, std::uint16_t port)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1)
        return "not an IPv4 address: " + address;
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return "socket: " + textinput::ErrorText(errno);
    // Each request tells the address it was sent to, so that its reply leaves from there.
    const int on = 1;
    if (::setsockopt(m_fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        return "setsockopt IP_PKTINFO: " + textinput::ErrorText(error);
    }
    if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        return "cannot listen on " + address + ":" + std::to_string(port) + ": " + textinput::ErrorText(error);
    }
    return {};
}

std::uint16_t UdpResponder::LocalPort() const
{
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&local), &size) != 0)
        return 0;
    return ntohs(local.sin_port);
}

void UdpResponder::Answer(const char *request, std::size_t size, const sockaddr_in &sender, in_addr asked)
{
    if (!readingprotocol::IsValidRequest(std::string_view(request, size))) {
        m_malformed.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    ReadingStore::ReplyBuffer reply;
    const std::size_t replySize = m_store.CopyReply(reply);
    if (replySize == 0)
        return;
    if (m_limited && !m_limiter.Allow(ntohl(sender.sin_addr.s_addr), RateLimiter::Clock::now())) {
        m_rateLimited.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    m_answered.fetch_add(1, std::memory_order_relaxed);
    // A full send buffer drops this reply rather than stalling the others; the saver polls
    // again.
    if (SendFrom(reply.data(), replySize, sender, asked) < 0 && errno == EINVAL)
        SendFrom(reply.data(), replySize, sender, in_addr{INADDR_ANY});
}

ssize_t UdpResponder::SendFrom(const char *data, std::size_t size, const sockaddr_in &to, in_addr from)
{
    // On a socket bound to the wildcard address the kernel would pick the reply's source
    // by the route back, which on a host with several addresses need not be the one the
    // saver polled; the saver drops a reply from any other address. So the source is set
    // to the address the request went to (an unset one leaves the choice to the kernel).
    iovec part{const_cast<char *>(data), size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = const_cast<sockaddr_in *>(&to);
    message.msg_namelen = sizeof to;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (from.s_addr != htonl(INADDR_ANY)) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr *header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_spec_dst = from;
        std::memcpy(CMSG_DATA(header), &info, sizeof info);
    }
    return ::sendmsg(m_fd, &message, MSG_DONTWAIT);
}

std::string UdpResponder::Run()
{
    // A plain blocking receive: one system call in and one out per request, as few as a
    // bare echo loop makes.
    while (!m_stopping.load(std::memory_order_relaxed)) {
        char request[64];
        sockaddr_in sender{};
        iovec part{request, sizeof request};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // MSG_TRUNC gives the datagram's real size, so an oversized one is not mistaken
        // for a request that happens to start the right way.
        const ssize_t size = ::recvmsg(m_fd, &message, MSG_TRUNC);
        if (size < 0 && errno != EINTR && errno != EAGAIN && errno != ENOMEM && errno != ENOBUFS
            && errno != ECONNREFUSED)
            return m_stopping.load() ? std::string() : "receive failed: " + textinput::ErrorText(errno);
        if (size <= 0)
            continue;
        if (static_cast<std::size_t>(size) > sizeof request) {
            m_malformed.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        if (message.msg_namelen != sizeof sender || sender.sin_family != AF_INET || sender.sin_port == 0)
            continue;
        Answer(request, static_cast<std::size_t>(size), sender, AskedAddress(message));
    }
    return {};
}

in_addr UdpResponder::AskedAddress(msghdr &message)
{
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_PKTINFO)
            continue;
        in_pktinfo info{};
        std::memcpy(&info, CMSG_DATA(header), sizeof info);
        // A request to a broadcast or multicast address is answered from the address the
        // kernel would choose: no datagram may leave from a group address.
        const std::uint32_t address = ntohl(info.ipi_addr.s_addr);
        if (IN_MULTICAST(address) || address == INADDR_BROADCAST)
            return in_addr{INADDR_ANY};
        return info.ipi_addr;
    }
    return in_addr{INADDR_ANY};
}

UdpResponder::Counters UdpResponder::CurrentCounters() const
{
    return {m_answered.load(std::memory_order_relaxed), m_rateLimited.load(std::memory_order_relaxed),
            m_malformed.load(std::memory_order_relaxed)};
}

void UdpResponder::Stop()
{
    m_stopping.store(true);
    // Shutting the receive side wakes a receive that is waiting, even on an unconnected
    // UDP socket, and makes every later one return at once; unlike a wake-up datagram it
    // cannot be lost in a full buffer.
    ::shutdown(m_fd, SHUT_RD);
}

} // namespace temperd
