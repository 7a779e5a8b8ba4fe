// The rules every socket control of the savers keeps, through the base they share, on a
// transport that records what reaches it.
#include "SaverSocketBase.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A transport that sends nothing anywhere: it keeps each datagram handed to it.
class RecordingSocket : public SaverSocketBase {
public:
    struct Datagram {
        std::string host;
        int port = 0;
        std::string bytes;
        bool operator==(const Datagram &) const = default;
    };

    void SetProtocol(int) override {}
    void Bind() override {}
    std::string GetData() override { return {}; }
    std::string RemoteHostIP() const override { return {}; }
    int RemotePort() const override { return 0; }
    void CloseSck() override {}

    std::optional<std::string> machineAddress;
    std::vector<Datagram> datagrams;

protected:
    std::optional<std::string> MachineAddress() const override { return machineAddress; }
    void SendTo(const std::string &host, int port, const std::string &bytes) override
    {
        datagrams.push_back({host, port, bytes});
    }
};

// A transport with words of its own for its error numbers, as Windows' stock socket has.
class OwnWordsSocket : public RecordingSocket {
protected:
    std::string FailureText(int number) const override { return "own words for " + std::to_string(number); }
};

struct SendCase {
    const char *name;
    std::string host;
    std::string bytes;
    std::optional<int> failure;                       // the Failure's number, if one is thrown
    std::vector<RecordingSocket::Datagram> datagrams; // what reaches the transport
};

void PrintTo(const SendCase &c, std::ostream *out) { *out << c.name; }

class SaverSocketBaseSend : public ::testing::TestWithParam<SendCase> {};

const std::string kRequest = std::string("txScr_A 1.06") + '\xAD';
const std::string kOddBytes("a\0\xFF", 3);

} // namespace

// What SendData hands its transport, and when it refuses before anything goes out.
TEST_P(SaverSocketBaseSend, SendsOrRefuses)
{
    const SendCase &c = GetParam();
    RecordingSocket socket;
    socket.SetRemoteHost(c.host);
    socket.SetRemotePort(25002);

    std::optional<int> failure;
    try {
        socket.SendData(c.bytes);
    } catch (const SaverSocket::Failure &f) {
        failure = f.number;
        EXPECT_EQ(f.description, "Address family not supported by protocol family.");
    }
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(socket.datagrams, c.datagrams);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SaverSocketBaseSend,
    ::testing::Values(
        // Every byte goes as it is, the NUL and the check byte above 127 included.
        SendCase{"ToAnAddress", "10.17.32.16", kRequest, std::nullopt, {{"10.17.32.16", 25002, kRequest}}},
        SendCase{"BytesAsTheyAre", "10.17.32.16", kOddBytes, std::nullopt, {{"10.17.32.16", 25002, kOddBytes}}},
        // A name goes to the transport as a name: looking it up is the transport's part.
        SendCase{"ToAName", "temper.example.org", kRequest, std::nullopt, {{"temper.example.org", 25002, kRequest}}},
        SendCase{"NoHost", "", kRequest, 10047, {}},
        // Nothing to send is no datagram, so no destination is needed for it either.
        SendCase{"EmptyPayload", "10.17.32.16", "", std::nullopt, {}},
        SendCase{"EmptyPayloadWithoutHost", "", "", std::nullopt, {}}),
    [](const ::testing::TestParamInfo<SendCase> &info) { return std::string(info.param.name); });

// The transport's own words describe the empty-host failure, with the same number.
TEST(SaverSocketBase, EmptyHostFailureInTheTransportsWords)
{
    OwnWordsSocket socket;
    try {
        socket.SendData(kRequest);
        ADD_FAILURE() << "a datagram without a host was not refused";
    } catch (const SaverSocket::Failure &f) {
        EXPECT_EQ(f.number, 10047);
        EXPECT_EQ(f.description, "own words for 10047");
    }
}

// The computer's address as the transport finds it; a machine whose adapters cannot be
// listed reads as one without a network.
TEST(SaverSocketBase, LocalAddressFallsBackToLoopback)
{
    RecordingSocket socket;
    socket.machineAddress = "192.168.0.5";
    EXPECT_EQ(socket.LocalIP(), "192.168.0.5");
    socket.machineAddress.reset();
    EXPECT_EQ(socket.LocalIP(), "127.0.0.1");
}
