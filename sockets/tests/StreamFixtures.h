#pragma once

// The stream tests' fixtures: a listening object that accepts every offer and a client
// object, and a plain TCP peer on loopback for the client.

#include "DriverSupport.h"
#include "RawSocket.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace drivertest {

using testsupport::PumpUntil;

inline DataValue Text(const std::string &s) { return DataValue::FromString(s); }

// A free TCP port on loopback with nothing listening on it.
inline int32_t UnusedPort() { return testsupport::FreePort(testsupport::RawSocket::Kind::Stream); }

// A plain blocking TCP client for the other end.
inline testsupport::RawSocket RawConnect(int32_t port)
{
    testsupport::RawSocket s(testsupport::RawSocket::Kind::Stream);
    EXPECT_TRUE(s.Connect(static_cast<uint16_t>(port)));
    return s;
}

// A listening object whose ConnectionRequest handler accepts every offer on a new
// object, and a client object to connect to it.
struct TcpFixture : ::testing::Test {
    void SetUp() override
    {
        listener.Listen();
        port = listener.LocalPort();
        listenerEvents.onRequest = [this](int32_t id) {
            if (!acceptOffers)
                return;
            server = std::make_unique<CSocketDriver>(&serverEvents);
            server->Accept(id);
        };
    }

    void ConnectClient()
    {
        client.Connect(Text("127.0.0.1"), DataValue::FromLong(port));
        ASSERT_TRUE(PumpUntil([&] { return client.State() == CSocketDriver::kStateConnected && server; }));
    }

    std::string TakeAll(CSocketDriver &sock)
    {
        DataValue text = Text("");
        sock.GetData(text);
        return text.StringValue();
    }

    Recorder listenerEvents, serverEvents, clientEvents;
    CSocketDriver listener{&listenerEvents};
    CSocketDriver client{&clientEvents};
    std::unique_ptr<CSocketDriver> server;
    bool acceptOffers = true;
    int32_t port = 0;
};

// A plain TCP peer on loopback for the client object: listening, then accepted.
struct RawPeerFixture : TcpFixture {
    void ConnectToRawPeer()
    {
        ASSERT_TRUE(listening.Bind(0));
        ASSERT_TRUE(listening.Listen(1));
        client.Connect(Text("127.0.0.1"), DataValue::FromLong(listening.LocalPort()));
        peer = listening.Accept();
        ASSERT_TRUE(peer.IsOpen());
        ASSERT_TRUE(PumpUntil([&] { return client.State() == CSocketDriver::kStateConnected; }));
    }

    // Reads what waits on the peer without blocking; false once it read the end.
    bool DrainPeer(std::string &into)
    {
        char buffer[65536];
        long long n = 0;
        while ((n = peer.Receive(buffer, sizeof buffer, true)) > 0)
            into.append(buffer, static_cast<size_t>(n));
        return n != 0;
    }

    testsupport::RawSocket listening{testsupport::RawSocket::Kind::Stream};
    testsupport::RawSocket peer{testsupport::RawSocket::Kind::Stream};
};

} // namespace drivertest
