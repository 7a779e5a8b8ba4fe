#include "UdpResponder.h"

#include "ReadingProtocol.h"
#include "TextInput.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace temperd {

UdpResponder::UdpResponder(const ReadingStore &store, unsigned ratePerSecond)
    : store_(store), limiter_(ratePerSecond), limited_(ratePerSecond != 0)
{
}

UdpResponder::~UdpResponder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string UdpResponder::Bind(const std::string &address, std::uint16_t port)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1)
        return "not an IPv4 address: " + address;
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return "socket: " + TextInput::ErrorText(errno);
    if (::bind(fd_, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        return "cannot listen on " + address + ":" + std::to_string(port) + ": " + TextInput::ErrorText(error);
    }
    return {};
}

std::uint16_t UdpResponder::LocalPort() const
{
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&local), &size) != 0)
        return 0;
    return ntohs(local.sin_port);
}

void UdpResponder::Answer(const char *request, std::size_t size, const sockaddr_in &sender)
{
    if (!ReadingProtocol::IsValidRequest(std::string_view(request, size)))
        return;
    ReadingStore::ReplyBuffer reply;
    const std::size_t replySize = store_.CopyReply(reply);
    if (replySize == 0)
        return;
    if (limited_ && !limiter_.Allow(ntohl(sender.sin_addr.s_addr), RateLimiter::Clock::now()))
        return;
    // A full send buffer drops this reply rather than stalling the others; the saver polls
    // again.
    ::sendto(fd_, reply.data(), replySize, MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&sender),
             sizeof sender);
}

std::string UdpResponder::Run()
{
    // A plain blocking receive: one system call in and one out per request, as few as a
    // bare echo loop makes.
    while (!stopping_.load(std::memory_order_relaxed)) {
        char request[64];
        sockaddr_in sender{};
        socklen_t senderSize = sizeof sender;
        // MSG_TRUNC gives the datagram's real size, so an oversized one is not mistaken
        // for a request that happens to start the right way.
        const ssize_t size = ::recvfrom(fd_, request, sizeof request, MSG_TRUNC,
                                        reinterpret_cast<sockaddr *>(&sender), &senderSize);
        if (size < 0 && errno != EINTR && errno != EAGAIN && errno != ENOMEM && errno != ENOBUFS &&
            errno != ECONNREFUSED)
            return stopping_.load() ? std::string() : "receive failed: " + TextInput::ErrorText(errno);
        if (size <= 0 || static_cast<std::size_t>(size) > sizeof request)
            continue;
        if (senderSize != sizeof sender || sender.sin_family != AF_INET || sender.sin_port == 0)
            continue;
        Answer(request, static_cast<std::size_t>(size), sender);
    }
    return {};
}

void UdpResponder::Stop()
{
    stopping_.store(true);
    // Shutting the receive side wakes a receive that is waiting, even on an unconnected
    // UDP socket, and makes every later one return at once; unlike a wake-up datagram it
    // cannot be lost in a full buffer.
    ::shutdown(fd_, SHUT_RD);
}

}  // namespace temperd
