#pragma once

// Shared by the socket object's tests: a listener that records every event and can
// run a handler inside it, a message box that records what it was asked to show,
// and a plain UDP peer on loopback to check what goes over the wire.

#include "CSocketDriver.h"
#include "LayerSupport.h"

#include "RawSocket.h"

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
    void CloseSck() override
    {
        log.push_back("CloseSck");
        if (onClose)
            onClose();
    }
    void Connect() override
    {
        log.push_back("Connect");
        if (onConnect)
            onConnect();
    }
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
    void SendComplete() override
    {
        log.push_back("SendComplete");
        if (onComplete)
            onComplete();
    }
    void SendProgress(int32_t bytesSent, int32_t bytesRemaining) override
    {
        log.push_back("SendProgress");
        progress.emplace_back(bytesSent, bytesRemaining);
    }

    int Count(const std::string &event) const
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

// A plain UDP socket bound to 127.0.0.1 on a port of the system's choice.
class RawUdp {
public:
    void SendTo(uint16_t toPort, const std::string &bytes) { peer.socket.SendTo(toPort, bytes); }
    // The next datagram, waiting for it through the event loop; empty optional if none came.
    std::optional<std::vector<uint8_t>> Receive(int timeoutMs = 2000)
    {
        std::vector<uint8_t> buf(70000);
        long long n = -1;
        testsupport::PumpUntil(
            [&] {
                if (n < 0)
                    n = peer.socket.Receive(buf.data(), buf.size(), true);
                return n >= 0;
            },
            timeoutMs);
        if (n < 0)
            return std::nullopt;
        buf.resize(static_cast<size_t>(n));
        return buf;
    }

    testsupport::UdpPeer peer;
    const uint16_t port = peer.port;
};

// A UDP socket object bound to a free port, with its recorder as listener.
struct BoundUdp {
    BoundUdp()
    {
        sock.SetProtocol(CSocketDriver::kProtocolUdp);
        sock.Bind();
        sock.SetRemoteHost("127.0.0.1");
    }
    uint16_t Port() const { return static_cast<uint16_t>(sock.LocalPort()); }

    Recorder events;
    CSocketDriver sock{&events};
};

// Runs f and gives the SocketError it threw; fails the test when it throws none.
template <typename F> SocketError Raised(F &&f)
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
