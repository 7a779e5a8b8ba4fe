#include "UdpResponder.h"

#include "ReadingProtocol.h"
#include "TextInput.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace temperd {

namespace {

// Datagrams taken per wake-up before the stop descriptor is looked at again.
constexpr int BatchSize = 256;

}  // namespace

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
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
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

void UdpResponder::Drain()
{
    ReadingStore::ReplyBuffer reply;
    for (int i = 0; i < BatchSize; ++i) {
        char request[64];
        sockaddr_in sender{};
        socklen_t senderSize = sizeof sender;
        // MSG_TRUNC gives the datagram's real size, so an oversized one is not mistaken
        // for a request that happens to start the right way.
        const ssize_t size = ::recvfrom(fd_, request, sizeof request, MSG_DONTWAIT | MSG_TRUNC,
                                        reinterpret_cast<sockaddr *>(&sender), &senderSize);
        if (size < 0) {
            if (errno == EINTR)
                continue;
            return;  // EAGAIN, or an error queued by an earlier send: nothing to answer
        }
        if (senderSize != sizeof sender || sender.sin_family != AF_INET || sender.sin_port == 0)
            continue;
        if (static_cast<std::size_t>(size) > sizeof request ||
            !ReadingProtocol::IsValidRequest(std::string_view(request, static_cast<std::size_t>(size))))
            continue;
        const std::size_t replySize = store_.CopyReply(reply);
        if (replySize == 0)
            continue;
        if (limited_ && !limiter_.Allow(ntohl(sender.sin_addr.s_addr), RateLimiter::Clock::now()))
            continue;
        // A full send buffer drops this reply; the saver polls again.
        ::sendto(fd_, reply.data(), replySize, MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&sender),
                 sizeof sender);
    }
}

void UdpResponder::Run(int stopFd)
{
    for (;;) {
        pollfd watch[2] = {{fd_, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int ready = ::poll(watch, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || watch[1].revents != 0)
            return;
        if (watch[0].revents != 0)
            Drain();
    }
}

}  // namespace temperd
