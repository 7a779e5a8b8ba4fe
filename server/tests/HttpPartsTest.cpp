#include "TimeZoneGuard.h"
#include "http/ApiJson.h"
#include "http/HoursQuery.h"
#include "http/Metrics.h"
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
