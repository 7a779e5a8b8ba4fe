#pragma once

#include "SaverSocket.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A socket that records what the saver sends and lets the test hand it datagrams.
// Host names resolve through the names table; a name missing from it does not resolve.
class FakeSocket : public SaverSocket {
public:
    struct Datagram {
        std::string host;
        int port;
        std::string data;
    };

    void SetProtocol(int p) override { protocol = p; }
    void Bind() override
    {
        ++binds;
        if (failBind)
            throw Failure{bindError, "Address already in use."};
    }
    std::string LocalIP() const override { return localIp; }
    void SetRemoteHost(const std::string &host) override { m_host = host; }
    void SetRemotePort(int port) override { m_port = port; }
    void SendData(const std::string &data) override
    {
        sent.push_back({m_host, m_port, data});
        const auto name = names.find(m_host);
        const std::string address = name != names.end() ? name->second : m_host;
        if (!address.empty() && address[0] >= '0' && address[0] <= '9') {
            if (onSent)
                onSent();
            RaiseSent(address);
        }
    }
    std::string GetData() override
    {
        ++reads;
        m_fromHost = m_pendingHost;
        m_fromPort = m_pendingPort;
        return std::exchange(m_pending, std::string());
    }
    std::string RemoteHostIP() const override { return m_fromHost; }
    int RemotePort() const override { return m_fromPort; }
    void CloseSck() override { ++closes; }

    // A datagram arrives from address:port.
    void Deliver(const std::string &datagram, const std::string &address, int port = 25002)
    {
        m_pending = datagram;
        m_pendingHost = address;
        m_pendingPort = port;
        RaiseDataArrival(static_cast<int>(datagram.size()));
    }
    // The control reports an error.
    void Fail(int number, const std::string &description, bool *cancelDisplay)
    {
        RaiseError(number, description, cancelDisplay);
    }

    int protocol = 0;
    int binds = 0;
    int closes = 0;
    int reads = 0;
    bool failBind = false;
    int bindError = 10048;
    std::string localIp = "10.17.32.99";
    std::map<std::string, std::string> names;
    std::vector<Datagram> sent;
    // Called as a datagram leaves, before the saver hears of it.
    std::function<void()> onSent;

private:
    std::string m_host;
    int m_port = 0;
    std::string m_pending;
    std::string m_pendingHost;
    int m_pendingPort = 0;
    std::string m_fromHost;
    int m_fromPort = 0;
};
