#pragma once

// Shared by the socket object's tests: a listener that records every event and can
// run a handler inside it, a message box that records what it was asked to show,
// and a plain POSIX UDP peer on loopback to check what goes over the wire.

#include "CSocketDriver.h"
#include "posix_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace drivertest {

struct ErrorRecord {
    int16_t number = 0;
    std::string description;
    std::string source;
};

struct Recorder : CSocketDriverEvents {
    void CloseSck() override { log.push_back("CloseSck"); if (onClose) onClose(); }
    void Connect() override { log.push_back("Connect"); if (onConnect) onConnect(); }
    void ConnectionRequest(int32_t requestID) override
    {
        log.push_back("ConnectionRequest");
        requests.push_back(requestID);
        if (onRequest)
            onRequest(requestID);
    }
    void DataArrival(int32_t bytesTotal) override
    {
        log.push_back("DataArrival");
        arrivals.push_back(bytesTotal);
        if (onData)
            onData(bytesTotal);
    }
    void Error(int16_t Number, std::string &Description, int32_t, const std::string &Source, const std::string &,
               int32_t, bool &CancelDisplay) override
    {
        log.push_back("Error");
        errors.push_back({Number, Description, Source});
        if (setCancelDisplay)
            CancelDisplay = *setCancelDisplay;
        if (!replaceDescription.empty())
            Description = replaceDescription;
    }
    void SendComplete() override { log.push_back("SendComplete"); if (onComplete) onComplete(); }
    void SendProgress(int32_t bytesSent, int32_t bytesRemaining) override
    {
        log.push_back("SendProgress");
        progress.emplace_back(bytesSent, bytesRemaining);
    }

    int count(const std::string &event) const
    {
        int n = 0;
        for (const auto &e : log)
            n += e == event;
        return n;
    }

    std::vector<std::string> log;
    std::vector<int32_t> requests;
    std::vector<int32_t> arrivals;
    std::vector<ErrorRecord> errors;
    std::vector<std::pair<int32_t, int32_t>> progress;
    std::function<void()> onClose, onConnect, onComplete;
    std::function<void(int32_t)> onRequest, onData;
    std::optional<bool> setCancelDisplay;
    std::string replaceDescription;
};

struct BoxRecorder : CSocketDriverMessageBox {
    void Show(const std::string &text, const std::string &title) override { shown.emplace_back(text, title); }
    std::vector<std::pair<std::string, std::string>> shown;
};

// A blocking-free plain UDP socket bound to 127.0.0.1 on a port of the system's choice.
class RawUdp {
public:
    RawUdp()
    {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~RawUdp() { ::close(fd); }
    RawUdp(const RawUdp &) = delete;
    RawUdp &operator=(const RawUdp &) = delete;

    void sendTo(uint16_t toPort, const std::string &bytes) const
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(toPort);
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&a), sizeof a);
    }
    // The next datagram, waiting for it through the event loop; empty optional if none came.
    std::optional<std::vector<uint8_t>> receive(int timeoutMs = 2000) const
    {
        std::vector<uint8_t> buf(70000);
        ssize_t n = -1;
        testsupport::PumpUntil([&] {
            if (n < 0)
                n = ::recv(fd, buf.data(), buf.size(), 0);
            return n >= 0;
        }, timeoutMs);
        if (n < 0)
            return std::nullopt;
        buf.resize(static_cast<size_t>(n));
        return buf;
    }

    int fd = -1;
    uint16_t port = 0;
};

// A UDP socket object bound to a free port, with its recorder as listener.
struct BoundUdp {
    BoundUdp()
    {
        testsupport::EnsureApp();
        sock.SetProtocol(CSocketDriver::ProtocolUdp);
        sock.Bind();
        sock.SetRemoteHost("127.0.0.1");
    }
    uint16_t port() const { return static_cast<uint16_t>(sock.LocalPort()); }

    Recorder events;
    CSocketDriver sock{&events};
};

// Runs f and gives the SocketError it threw; fails the test when it throws none.
template <typename F>
SocketError Raised(F &&f)
{
    try {
        f();
    } catch (const SocketError &e) {
        return e;
    }
    ADD_FAILURE() << "no SocketError was raised";
    return SocketError(0, "", "");
}

} // namespace drivertest
