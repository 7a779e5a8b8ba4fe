#include "Harness.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

const std::string kServerHost = NIVALIS_SERVER_HOST;
const std::string kServerHostAddress = "198.51.100.7";
const std::string kGoodReply = "07.12.2012 09:24:00 -2.5\r";

class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.socket.names[kServerHost] = kServerHostAddress;
        h.socket.onSent = [this] { sendTimes.push_back(h.clock.Elapsed()); };
    }
    void LoadRow(int row)
    {
        h.Set(mPublic::kSectionSettings, "NumIP", std::to_string(row));
        h.Load();
    }
    Strings Hosts() const
    {
        Strings hosts;
        for (const auto &d : h.socket.sent)
            hosts.push_back(d.host);
        return hosts;
    }
    SaverHarness h;
    std::vector<std::int64_t> sendTimes;
};

TEST_F(ExchangeTest, RowWithoutAnswerIsWalkedEveryTwoSecondsThenRestsUntilThePeriodIsOver)
{
    LoadRow(0);
    h.clock.Advance(6000);
    EXPECT_EQ(Hosts(), (Strings{"10.17.32.16", kServerHost, "10.22.25.2"}));
    EXPECT_EQ(sendTimes, (std::vector<std::int64_t>{0, 2000, 4000}));
    EXPECT_FALSE(h.engine.Exchange().CycleWaiting());
    EXPECT_EQ(h.engine.Directory().Row(0).CurrentIndex, 0);

    for (const auto &d : h.socket.sent) {
        EXPECT_EQ(d.port, 25002);
        EXPECT_EQ(d.data, "txScr_X 1.06\xC4");
    }

    // The next cycle comes one period after the last send, again from the first address.
    h.clock.Advance(87000);
    EXPECT_EQ(h.socket.sent.size(), 3u);
    h.clock.Advance(1000);
    ASSERT_EQ(h.socket.sent.size(), 4u);
    EXPECT_EQ(h.socket.sent.back().host, "10.17.32.16");
    EXPECT_EQ(sendTimes.back(), 94000);
}

TEST_F(ExchangeTest, ReplyFromTheSecondAddressEndsTheCycleAndIsStored)
{
    LoadRow(0);
    h.clock.Advance(2500);
    h.socket.Deliver(kGoodReply, kServerHostAddress);

    EXPECT_FALSE(h.engine.Exchange().CycleWaiting());
    EXPECT_EQ(h.engine.Directory().Row(0).CurrentIndex, 0);
    EXPECT_DOUBLE_EQ(h.state.ReadingTemperature, -2.5);
    EXPECT_EQ(h.state.ReadingTime, DateTime(CalendarDate{2012, 12, 7}, ClockTime{9, 24}));
    EXPECT_EQ(h.view.text, "-2.5 ");
    EXPECT_EQ(h.store.Read(mPublic::kSectionSettings, "Date", {}), "07.12.2012");
    EXPECT_EQ(h.store.Read(mPublic::kSectionSettings, "Time", {}), "9:24");
    EXPECT_EQ(h.store.Read(mPublic::kSectionSettings, "Temper", {}), "-2.5");

    h.clock.Advance(10000);
    EXPECT_EQ(h.socket.sent.size(), 2u) << "no retry after the cycle ended";
    h.clock.Advance(80000);
    EXPECT_EQ(h.socket.sent.back().host, "10.17.32.16");
}

struct DatagramCase {
    const char *name;
    std::string datagram;
    std::string from;
    int port;
    bool endsCycle;
    bool changesReading;
};

class DatagramTest : public ExchangeTest, public ::testing::WithParamInterface<DatagramCase> {};

TEST_P(DatagramTest, OnlyRepliesFromAPolledServerCount)
{
    const DatagramCase &c = GetParam();
    LoadRow(0);
    h.clock.Advance(2500); // the second address has been polled, the cycle waits
    const double before = h.state.ReadingTemperature;
    const std::string labelBefore = h.view.text;

    h.socket.Deliver(c.datagram, c.from, c.port);

    EXPECT_EQ(h.socket.reads, 1) << "every datagram is taken off the socket";
    EXPECT_EQ(h.engine.Exchange().CycleWaiting(), !c.endsCycle);
    EXPECT_EQ(h.engine.Directory().Row(0).CurrentIndex, c.endsCycle ? 0 : 1);
    if (c.changesReading) {
        EXPECT_DOUBLE_EQ(h.state.ReadingTemperature, -2.5);
    } else {
        EXPECT_DOUBLE_EQ(h.state.ReadingTemperature, before);
        EXPECT_EQ(h.view.text, labelBefore);
        EXPECT_EQ(h.store.Read(mPublic::kSectionSettings, "Temper", "absent"), "absent");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Datagrams, DatagramTest,
    ::testing::Values(DatagramCase{"Accepted", kGoodReply, "10.17.32.16", 25002, true, true},
                      DatagramCase{"FromResolvedName", kGoodReply, "198.51.100.7", 25002, true, true},
                      DatagramCase{"ThirtyOneBytes", std::string(31, '1'), "10.17.32.16", 25002, false, false},
                      DatagramCase{"Empty", std::string(), "10.17.32.16", 25002, false, false},
                      DatagramCase{"FiveBytes", "12345", "10.17.32.16", 25002, true, false},
                      DatagramCase{"TimeWithoutLeadingZero", "07.12.2012 9:24 -2.5", "10.17.32.16", 25002, true, false},
                      DatagramCase{"NotPolledYet", kGoodReply, "10.22.25.2", 25002, false, false},
                      DatagramCase{"Stranger", kGoodReply, "127.0.0.1", 25002, false, false},
                      DatagramCase{"WrongPort", kGoodReply, "10.17.32.16", 40000, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExchangeTest, DateThatConvertsIsKeptWhenTheTimeDoesNot)
{
    LoadRow(1);
    const DateTime timeBefore = h.state.ReadingTime;
    h.socket.Deliver("24.12.2020 99:99:99 +5.0", "192.168.3.42");
    EXPECT_EQ(h.state.ReadingDate, (CalendarDate{2020, 12, 24}));
    EXPECT_EQ(h.state.ReadingTime, timeBefore);
    EXPECT_EQ(h.store.Read(mPublic::kSectionSettings, "Date", "absent"), "absent");
}

TEST_F(ExchangeTest, SocketErrorReopensTheSocketInNivalisAndRetriesAFailedRebindAtTheNextPoll)
{
    LoadRow(1);
    bool cancel = false;
    h.socket.failBind = true;
    h.socket.Fail(10051, "Network is unreachable.", &cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(h.socket.closes, 1);
    EXPECT_EQ(h.socket.binds, 2);

    // While the socket cannot be opened, the poll is lost silently.
    h.clock.Advance(90000);
    EXPECT_EQ(h.socket.binds, 3);
    EXPECT_EQ(h.socket.sent.size(), 1u);

    h.socket.failBind = false;
    h.clock.Advance(90000);
    EXPECT_EQ(h.socket.binds, 4);
    EXPECT_EQ(h.socket.sent.size(), 2u);
}

TEST(ExchangeErrorPolicy, NivalisXOnlyCancelsTheBox)
{
    SaverHarness h;
    ReadingExchange exchange(h.state, h.engine.Directory(), h.socket, h.clock, h.engine.Display(), h.store,
                             ReadingExchange::ErrorPolicy::KeepSocket, LocaleInfo::C());
    bool cancel = false;
    exchange.OnSocketError(10054, "Connection reset by peer.", &cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(h.socket.closes, 0);
    EXPECT_EQ(h.socket.binds, 0);
}

TEST(SaverLoad, FailedBindStartsNothing)
{
    SaverHarness h;
    h.socket.failBind = true;
    const auto failure = h.engine.Load();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->number, 10048);
    h.clock.Advance(200000);
    EXPECT_TRUE(h.socket.sent.empty());
    EXPECT_EQ(h.socket.protocol, SaverSocket::kProtocolUdp);
}

TEST(SaverLoad, RowIsGuessedFromTheLocalAddressOnlyWithoutAStoredChoice)
{
    SaverHarness guessed;
    guessed.socket.localIp = "192.168.0.5";
    guessed.Load();
    EXPECT_EQ(guessed.state.ProviderIndex, 1);
    EXPECT_EQ(guessed.socket.sent.front().host, "192.168.3.42");

    SaverHarness chosen;
    chosen.socket.localIp = "10.0.7.1";
    chosen.Set(mPublic::kSectionSettings, "NumIP", "4");
    chosen.Load();
    EXPECT_EQ(chosen.state.ProviderIndex, 4);
    EXPECT_EQ(chosen.socket.sent.front().host, "192.168.0.5");
}

} // namespace
