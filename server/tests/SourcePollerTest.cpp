#include "sources/ExecSource.h"
#include "SourcePoller.h"
#include "TimeZoneGuard.h"

#include <deque>
#include <gtest/gtest.h>

using namespace temperd;
using namespace std::chrono_literals;

namespace {

class ScriptedSource : public Source {
public:
    explicit ScriptedSource(std::deque<SourceResult> script) : m_script(std::move(script)) {}
    std::string Describe() const override { return "scripted"; }
    std::string CheckReadable() const override { return {}; }
    SourceResult Read(std::time_t) override
    {
        SourceResult next = m_script.front();
        m_script.pop_front();
        return next;
    }

private:
    std::deque<SourceResult> m_script;
};

constexpr std::time_t kNewYear2024 = 1704067200; // 2024-01-01 00:00:00 UTC

SourceResult Good(double celsius, std::time_t at) { return {Reading{celsius, at}, {}}; }
SourceResult Bad(const char *why) { return {std::nullopt, why}; }

class SourcePollerTest : public ::testing::Test {
protected:
    TimeZoneGuard m_zone{"UTC0"};
    ReadingStore m_store;
    std::vector<std::string> m_log;
    SourcePoller::LogLine m_logger = [this](const std::string &line) { m_log.push_back(line); };
};

} // namespace

TEST_F(SourcePollerTest, LogsOnlyChangesOfHealthAndKeepsTheLastGoodReading)
{
    ScriptedSource source({Good(1.5, kNewYear2024 + 1000), Good(1.6, kNewYear2024 + 1010), Bad("sensor gone"),
                           Bad("sensor gone"), Good(2.0, kNewYear2024 + 1040), Good(2.1, kNewYear2024 + 1050)});
    SourcePoller poller(source, m_store, 10s, m_logger);

    poller.ReadOnce(0);
    poller.ReadOnce(0);
    EXPECT_EQ(m_log.size(), 1u);
    poller.ReadOnce(0);
    poller.ReadOnce(0);
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_NE(m_log[1].find("sensor gone"), std::string::npos) << m_log[1];
    EXPECT_NE(m_log[1].find("last good reading"), std::string::npos) << m_log[1];
    ASSERT_TRUE(m_store.Latest());
    EXPECT_DOUBLE_EQ(m_store.Latest()->celsius, 1.6);
    EXPECT_EQ(m_store.Latest()->measuredAt, kNewYear2024 + 1010) << "a failed read must not freshen the old reading";

    poller.ReadOnce(0);
    poller.ReadOnce(0);
    ASSERT_EQ(m_log.size(), 3u);
    ReadingStore::ReplyBuffer reply;
    const std::size_t size = m_store.CopyReply(reply);
    EXPECT_EQ(std::string(reply.data(), size), "01.01.2024 00:17:30 2.1");
}

// A host without a clock of its own (a Raspberry Pi off the network) starts in 1970. A
// reading dated then is no reading to offer: the saver would take it for the latest.
TEST_F(SourcePollerTest, AReadingDatedBefore2000IsNotServed)
{
    ScriptedSource source({Good(2.5, kNewYear2024), Good(8.8, 5), Good(8.8, 946684799)});
    SourcePoller poller(source, m_store, 10s, m_logger);
    poller.ReadOnce(0);
    poller.ReadOnce(0);
    poller.ReadOnce(0);
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_NE(m_log[1].find("dated before 2000 (is this host's clock set?)"), std::string::npos) << m_log[1];
    ReadingStore::ReplyBuffer reply;
    const std::size_t size = m_store.CopyReply(reply);
    EXPECT_EQ(std::string(reply.data(), size), "01.01.2024 00:00:00 2.5");
}

TEST_F(SourcePollerTest, NothingToAnswerBeforeTheFirstGoodReading)
{
    ScriptedSource source({Bad("no data yet"), Good(100.0, 253402300800)});
    SourcePoller poller(source, m_store, 10s, m_logger);
    poller.ReadOnce(0);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_NE(m_log[0].find("unanswered"), std::string::npos) << m_log[0];
    ReadingStore::ReplyBuffer reply;
    EXPECT_EQ(m_store.CopyReply(reply), 0u);

    poller.ReadOnce(0); // a reading no reply can carry counts as a failure
    EXPECT_EQ(m_store.CopyReply(reply), 0u);
    EXPECT_EQ(m_log.size(), 1u);
}

TEST_F(SourcePollerTest, ThreadReadsAtOnceAndStopsPromptly)
{
    ScriptedSource source({Good(-3.0, kNewYear2024), Good(-3.0, kNewYear2024), Good(-3.0, kNewYear2024)});
    SourcePoller poller(source, m_store, 3600s, m_logger);
    poller.Start();
    for (int i = 0; i < 200 && !m_store.Latest(); ++i)
        std::this_thread::sleep_for(10ms);
    const auto stopping = std::chrono::steady_clock::now();
    poller.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
    ASSERT_TRUE(m_store.Latest());
    EXPECT_DOUBLE_EQ(m_store.Latest()->celsius, -3.0);
}

TEST_F(SourcePollerTest, StopCutsShortACommandThatTakesItsTime)
{
    // The command would hold the read for 30 s; a stop ends it at once and is no failure
    // worth a log line.
    ExecSource source("sleep 30", 60s);
    SourcePoller poller(source, m_store, 3600s, m_logger);
    poller.Start();
    std::this_thread::sleep_for(300ms); // let the read start
    const auto stopping = std::chrono::steady_clock::now();
    poller.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 10s) << "the stop waited for the command";
    EXPECT_TRUE(m_log.empty()) << m_log.front();
    EXPECT_EQ(source.Read(0).error, "stopped") << "a read after the stop must not start the command";
}

TEST_F(SourcePollerTest, LogsWhatTheSourceNotesWhateverItsHealth)
{
    SourceResult noted = Good(1.0, kNewYear2024);
    noted.note = "dropped a line";
    ScriptedSource source({noted, Good(1.0, kNewYear2024)});
    SourcePoller poller(source, m_store, 10s, m_logger);
    poller.ReadOnce(0);
    poller.ReadOnce(0);
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_log[0], "scripted: dropped a line");
}

// Whether the source fails or keeps giving the same old reading, an answered reading
// that passes an hour old is said once, at the first read past the hour, and a new
// reading is said again after it.
TEST_F(SourcePollerTest, AReadingPastAnHourOldIsSaidOnce)
{
    constexpr std::time_t kGood = kNewYear2024;
    const struct {
        const char *name;
        SourceResult later; // what every read after the first gives
    } cases[] = {
        {"failing source", Bad("sensor gone")},
        {"the same old reading", Good(1.5, kGood)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        ReadingStore store;
        ScriptedSource source({Good(1.5, kGood), c.later, c.later, c.later, c.later, Good(2.0, kGood + 3700)});
        SourcePoller poller(source, store, 10s, m_logger);
        poller.ReadOnce(kGood);
        poller.ReadOnce(kGood + 3600);
        const std::size_t before = m_log.size();
        poller.ReadOnce(kGood + 3601);
        poller.ReadOnce(kGood + 3610);
        poller.ReadOnce(kGood + 7200);
        ASSERT_EQ(m_log.size(), before + 1) << testing::PrintToString(m_log);
        EXPECT_EQ(m_log.back(),
                  "no new reading from scripted for over an hour; answering with 01.01.2024 00:00:00 1.5");
        poller.ReadOnce(kGood + 3700);
        ASSERT_EQ(m_log.size(), before + 2) << testing::PrintToString(m_log);
        EXPECT_EQ(m_log.back(), "reading from scripted: 01.01.2024 01:01:40 2.0");
    }
}
