#include "TimeZoneGuard.h"
#include "http/ApiJson.h"
#include "http/HoursQuery.h"
#include "http/Metrics.h"
#include "http/RequestHead.h"
#include "http/TimeText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace temperd;

TEST(HoursQuery, WholeHoursWithinTheKeptDaysOnly)
{
    const struct {
        std::optional<std::string> value;
        std::optional<int> hours;
    } cases[] = {
        {std::nullopt, 24},
        {"1", 1},
        {"720", 720},
        {"0720", 720},
        {"721", std::nullopt},
        {"0", std::nullopt},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5h", std::nullopt},
        {"1e3", std::nullopt},
        {"2.5", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"4294967320", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto result = hoursquery::Parse(c.value, 720);
        EXPECT_EQ(result.hours, c.hours) << c.value.value_or("(none)");
        if (!c.hours) {
            EXPECT_NE(result.error.find("from 1 to 720"), std::string::npos) << result.error;
        }
    }
    EXPECT_EQ(hoursquery::Parse(std::nullopt, 12).hours, 12) << "a default within what is kept";
}

// A header is whole at the first bare CRLF line, as the HTTP library reads it: never
// earlier (a worker would wait for the rest), never later (the request would wait for
// nothing), never past the size allowed.
TEST(RequestHead, WholeAtTheFirstBlankLineAndNoLarger)
{
    using State = requesthead::Scan::State;
    const std::string big = "GET / HTTP/1.1\r\nX: " + std::string(100, 'a') + "\r\n\r\n";
    const struct {
        std::string bytes;
        std::size_t most;
        State state;
        std::size_t length;
        bool mayKeepAlive;
    } cases[] = {
        {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", 1024, State::Complete, 27, true},
        {"GET / HTTP/1.1\r\n\r\nGET /next HTTP/1.1\r\n\r\n", 1024, State::Complete, 18, true},
        {"HEAD /metrics HTTP/1.1\r\n\r\n", 1024, State::Complete, 26, true},
        {"POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 1024, State::Complete, 38, false},
        {"GETX / HTTP/1.1\r\n\r\n", 1024, State::Complete, 19, false},
        {"get / HTTP/1.1\r\n\r\n", 1024, State::Complete, 18, false}, // methods are case-sensitive
        {"\r\n\r\n", 1024, State::Complete, 4, false},                // a blank request line, then the end
        {"GET / HTTP/1.1\r\nHost: x\r\n", 1024, State::Incomplete, 0, false},
        {"GET / HTTP/1.1\r\nHost: x\r\n\r", 1024, State::Incomplete, 0, false},
        {"GET / HTTP/1.1\n\n", 1024, State::Incomplete, 0, false}, // bare LFs end no header for the library
        {"GET / HTTP/1.1\r\nX: a\r\r\n", 1024, State::Incomplete, 0, false},
        {"", 1024, State::Incomplete, 0, false},
        {big, big.size(), State::Complete, big.size(), true},
        {big, big.size() - 1, State::TooLarge, 0, false},
        {std::string(64, 'a'), 64, State::TooLarge, 0, false},
        {std::string(63, 'a'), 64, State::Incomplete, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 40));
        const auto scan = requesthead::Find(c.bytes, c.most);
        EXPECT_EQ(scan.state, c.state);
        EXPECT_EQ(scan.length, c.length);
        EXPECT_EQ(scan.mayKeepAlive, c.mayKeepAlive);
        // Fed in pieces, as a slow client sends it, a look at only what is new finds the
        // same end, even where the blank line is split between two pieces.
        for (std::size_t piece : {1u, 2u, 5u}) {
            std::size_t seen = 0;
            requesthead::Scan last;
            for (std::size_t have = std::min(piece, c.bytes.size());; have = std::min(have + piece, c.bytes.size())) {
                last = requesthead::Find(std::string_view(c.bytes).substr(0, have), c.most, seen);
                seen = have;
                if (last.state != State::Incomplete || have == c.bytes.size())
                    break;
            }
            EXPECT_EQ(last.state, c.state) << "in pieces of " << piece;
            EXPECT_EQ(last.length, c.length) << "in pieces of " << piece;
        }
    }
}

TEST(TimeText, LocalTimesCarryTheirOffset)
{
    const TimeZoneGuard zone("America/St_Johns"); // -02:30 in summer: a half-hour offset
    EXPECT_EQ(timetext::Iso8601(1781179200), "2026-06-11T09:30:00-02:30");
    const TimeZoneGuard moscow("Europe/Moscow");
    EXPECT_EQ(timetext::Iso8601(1781179200), "2026-06-11T15:00:00+03:00");
    EXPECT_EQ(timetext::HourMinute(1781179200 + 9 * 3600), "00:00");
}

StatusSnapshot Sample()
{
    StatusSnapshot s;
    s.now = 1781179230;
    s.version = "1.0";
    s.source = "mqtt://home@broker/weather";
    s.latest = Reading{-3.25, 1781179200};
    s.health.up = false;
    s.health.goodReads = 7;
    s.health.failedReads = 2;
    s.health.lastError = "broker \"down\"";
    s.health.lastErrorAt = 1781179220;
    s.requests = {5, 3, 1};
    s.historyProblem = "disk full";
    s.today.lowest = HistoryPoint{1781150000, -4.0};
    s.trend = dayfigures::Trend::Falling;
    return s;
}

TEST(Metrics, EveryFigureOnceInTheTextFormat)
{
    const std::string text = metrics::Render(Sample());
    for (const char *line :
         {"temperd_temperature_celsius -3.25\n", "temperd_reading_timestamp_seconds 1781179200\n",
          "temperd_source_up 0\n", "temperd_requests_total{result=\"answered\"} 5\n",
          "temperd_requests_total{result=\"rate_limited\"} 3\n", "temperd_requests_total{result=\"malformed\"} 1\n",
          "temperd_source_reads_total{result=\"ok\"} 7\n", "temperd_source_reads_total{result=\"failed\"} 2\n",
          "temperd_history_ok 0\n", "temperd_build_info{version=\"1.0\"} 1\n",
          "# TYPE temperd_requests_total counter\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    StatusSnapshot fresh = Sample();
    fresh.latest.reset();
    fresh.version = "2\"x\\";
    const std::string none = metrics::Render(fresh);
    EXPECT_EQ(none.find("temperd_temperature_celsius -"), std::string::npos) << "no made-up reading before the first";
    EXPECT_EQ(none.find("\ntemperd_reading_timestamp_seconds "), std::string::npos);
    EXPECT_NE(none.find("{version=\"2\\\"x\\\\\"} 1"), std::string::npos) << none;
}

TEST(ApiJson, ReadingWithAgeHealthAndTheDay)
{
    const TimeZoneGuard zone("Europe/Moscow");
    const auto json = nlohmann::json::parse(apijson::Reading(Sample()));
    EXPECT_EQ(json["celsius"], -3.25);
    EXPECT_EQ(json["measuredAt"], "2026-06-11T15:00:00+03:00");
    EXPECT_EQ(json["ageSeconds"], 30);
    EXPECT_EQ(json["source"]["up"], false);
    EXPECT_EQ(json["source"]["lastError"], "broker \"down\"");
    EXPECT_EQ(json["source"]["lastGoodAt"], nullptr);
    EXPECT_EQ(json["today"]["lowest"]["celsius"], -4.0);
    EXPECT_EQ(json["today"]["highest"], nullptr);
    EXPECT_EQ(json["lastHourTrend"], "falling");
    EXPECT_EQ(json["requests"]["rateLimited"], 3);
    EXPECT_EQ(json["history"]["problem"], "disk full");
}

} // namespace
