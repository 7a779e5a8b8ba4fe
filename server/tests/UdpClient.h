#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// A plain UDP socket on 127.0.0.1 that plays the saver.
class UdpClient {
public:
    UdpClient() : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~UdpClient() { ::close(m_fd); }
    UdpClient(const UdpClient &) = delete;
    UdpClient &operator=(const UdpClient &) = delete;

    bool Send(const std::string &datagram, std::uint16_t port) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to)
               == static_cast<ssize_t>(datagram.size());
    }

    std::optional<std::string> Receive(int timeoutMs) const
    {
        pollfd watch{m_fd, POLLIN, 0};
        if (::poll(&watch, 1, timeoutMs) != 1)
            return std::nullopt;
        char buffer[256];
        const ssize_t size = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (size < 0)
            return std::nullopt;
        return std::string(buffer, static_cast<std::size_t>(size));
    }

    // The first answer to a poll sent every 100 ms, up to 5 s: a temperd just started may
    // not be listening yet. Nothing when no poll could be sent or none was answered.
    std::optional<std::string> FirstReply(std::uint16_t port) const
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (!Send(Request(), port))
                return std::nullopt;
            if (std::optional<std::string> reply = Receive(100))
                return reply;
        }
        return std::nullopt;
    }

    static std::string Request(const std::string &tag = "Scr_A ", const std::string &version = "1.06")
    {
        const std::string body = tag + version;
        unsigned sum = 0;
        for (const char c : body)
            sum += static_cast<unsigned char>(c);
        return "tx" + body + static_cast<char>(sum % 256);
    }

private:
    int m_fd;
};
