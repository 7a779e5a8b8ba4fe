#include "TimeZoneGuard.h"
#include "http/ApiJson.h"
#include "http/CurveSvg.h"
#include "http/Metrics.h"
#include "http/PageLanguage.h"
#include "http/StatusPage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace temperd;

TEST(PageLanguage, RussianUnlessEnglishIsPreferred)
{
    const struct {
        const char *header;
        PageLanguage language;
    } cases[] = {
        {"", PageLanguage::Russian},
        {"en-US,en;q=0.9", PageLanguage::English},
        {"ru-RU,ru;q=0.9,en-US;q=0.8,en;q=0.7", PageLanguage::Russian},
        {"en;q=0.5, ru;q=0.8", PageLanguage::Russian},
        {"ru;q=0.5, EN-gb;q=0.8", PageLanguage::English},
        {"en, ru", PageLanguage::Russian}, // equal: the savers' language
        {"de-DE,de;q=0.9", PageLanguage::Russian},
        {"de,en;q=0.3", PageLanguage::English},
        {"english", PageLanguage::Russian}, // not the language range "en"
        {"en;q=2", PageLanguage::Russian},  // a malformed weight drops the entry
        {"en;q=0.0001", PageLanguage::Russian},
        {"en;q=0", PageLanguage::Russian},
        {",,;;q=,", PageLanguage::Russian},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChoosePageLanguage(c.header), c.language) << c.header;
}

StatusSnapshot Sample()
{
    StatusSnapshot s;
    s.now = 1781179200 + 2 * 3600 + 300; // 2026-06-11 17:05 in Moscow
    s.version = "1.0";
    s.source = "exec:/opt/<script>alert(1)</script>";
    s.latest = Reading{-3.26, s.now - 2 * 3600};
    s.health.up = false;
    s.health.goodReads = 10;
    s.health.failedReads = 720;
    s.health.lastGoodAt = s.now - 2 * 3600;
    s.health.lastError = "\"<b>\" & more";
    s.health.lastErrorAt = s.now - 10;
    s.requests = {12345, 67, 8};
    s.historyProblem = "the disk is full";
    s.today.lowest = HistoryPoint{1781179200 - 4 * 3600, -7.5};
    s.today.highest = HistoryPoint{1781179200, 2.0};
    s.trend = dayfigures::Trend::Falling;
    return s;
}

TEST(StatusPage, ShowsEveryFigureEscapedInTheChosenLanguage)
{
    const TimeZoneGuard zone("Europe/Moscow");
    const struct {
        PageLanguage language;
        std::vector<std::string> says;
    } cases[] = {
        {PageLanguage::Russian,
         {"lang=\"ru\"", "\u22123,3\u00a0\u00b0C", "измерено в 15:05, 2\u00a0ч 0\u00a0мин назад",
          "Новых показаний нет больше часа", "сбой", "последняя ошибка (17:04): &quot;&lt;b&gt;&quot; &amp; more",
          "минимум \u22127,5\u00a0\u00b0C в 11:00", "максимум 2,0\u00a0\u00b0C в 15:00", "холодает", "отвечено: 12345",
          "отклонено ограничением частоты: 67", "неверных: 8", "the disk is full", "Нет данных за это время"}},
        {PageLanguage::English,
         {"lang=\"en\"", "\u22123.3\u00a0\u00b0C", "measured at 15:05, 2\u00a0h 0\u00a0min ago",
          "No new reading for over an hour", "failing", "lowest \u22127.5\u00a0\u00b0C at 11:00", "falling",
          "refused by the rate limit: 67", "History is not being written: the disk is full"}},
    };
    for (const auto &c : cases) {
        const std::string html = statuspage::Render(Sample(), {}, 24, 180, c.language);
        for (const std::string &text : c.says)
            EXPECT_NE(html.find(text), std::string::npos) << text;
        EXPECT_EQ(html.find("<script"), std::string::npos) << "a source name is text, never markup";
        EXPECT_NE(html.find("exec:/opt/&lt;script&gt;"), std::string::npos);
        EXPECT_NE(html.find("<meta http-equiv=\"refresh\" content=\"60\">"), std::string::npos);
    }
}

// A broker's connection in each state it can be in, the same on the page, in the metrics and
// in the JSON; sources without a connection show none of it.
TEST(StatusPage, MqttConnectionSaysSinceWhenAndWhenTheNextTryIs)
{
    const TimeZoneGuard zone("Europe/Moscow");
    const std::time_t now = Sample().now; // 17:05
    const struct {
        std::optional<LinkStatus> link;
        const char *english; // empty: nothing about a broker on the page
        const char *russian;
        const char *metric; // empty: no sample of the series
    } cases[] = {
        {std::nullopt, "", "", ""},
        {LinkStatus{true, now - 3900, 0, true}, "MQTT broker: <span class=\"good\">connected</span> since 16:00",
         "MQTT-брокер: <span class=\"good\">подключён</span> с 16:00", "temperd_mqtt_connected 1\n"},
        {LinkStatus{false, now - 60, now + 20, true},
         "MQTT broker: <span class=\"bad\">not connected</span> since 17:04, retrying in 20\u00a0s",
         "нет соединения</span> с 17:04, повторная попытка через 20\u00a0с", "temperd_mqtt_connected 0\n"},
        {LinkStatus{false, 0, 0, true}, "not connected</span>, connecting", "нет соединения</span>, подключается",
         "temperd_mqtt_connected 0\n"},
        {LinkStatus{false, now - 60, now - 1, true}, "since 17:04, connecting", "с 17:04, подключается",
         "temperd_mqtt_connected 0\n"},
        {LinkStatus{false, now - 60, 0, false}, "since 17:04, not tried again until restarted",
         "попыток не будет до перезапуска", "temperd_mqtt_connected 0\n"},
    };
    for (const auto &c : cases) {
        StatusSnapshot s = Sample();
        s.link = c.link;
        SCOPED_TRACE(c.english);
        const std::string english = statuspage::Render(s, {}, 24, 180, PageLanguage::English);
        const std::string russian = statuspage::Render(s, {}, 24, 180, PageLanguage::Russian);
        if (*c.english == '\0') {
            EXPECT_EQ(english.find("MQTT"), std::string::npos);
            EXPECT_EQ(russian.find("MQTT"), std::string::npos);
        } else {
            EXPECT_NE(english.find(c.english), std::string::npos) << english;
            EXPECT_NE(russian.find(c.russian), std::string::npos) << russian;
        }
        const std::string metrics = metrics::Render(s);
        EXPECT_NE(metrics.find("# TYPE temperd_mqtt_connected gauge\n"), std::string::npos);
        if (*c.metric == '\0')
            EXPECT_EQ(metrics.find("\ntemperd_mqtt_connected "), std::string::npos) << metrics;
        else
            EXPECT_NE(metrics.find(c.metric), std::string::npos) << metrics;
        const auto json = nlohmann::json::parse(apijson::Reading(s));
        EXPECT_EQ(json["source"].contains("connection"), c.link.has_value());
        if (c.link) {
            EXPECT_EQ(json["source"]["connection"]["connected"], c.link->connected);
            EXPECT_EQ(json["source"]["connection"]["retryAt"].is_null(), c.link->connected || c.link->retryAt == 0);
        }
    }
}

TEST(CurveSvg, LocalHoursOnTheAxisAndGapsLeftOpen)
{
    const TimeZoneGuard zone("Europe/Moscow");
    const std::time_t from = 1781179200 - 60; // 14:59 local
    const std::time_t to = from + 24 * 3600;
    std::vector<HistorySpan> spans;
    for (std::time_t t = from; t < to; t += 300)
        if (t < from + 3600 || t > from + 5 * 3600) // four hours without readings
            spans.push_back({t, 1.5, 1.0, 2.0});
    const std::string svg = curvesvg::Render(spans, from, to, 300, "none", "t");
    for (const char *label : {">15:00<", ">18:00<", ">00:00<", ">12:00<", "\u00b0C"})
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    EXPECT_EQ(svg.find(">16:00<"), std::string::npos) << "every three hours over a day";
    std::size_t lines = 0;
    for (auto at = svg.find("<polyline"); at != std::string::npos; at = svg.find("<polyline", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << "the gap splits the curve";
    EXPECT_NE(curvesvg::Render({}, from, to, 300, "no <readings>", "t").find("no &lt;readings&gt;"), std::string::npos);
    // Thirty days: dates, not hours.
    const std::string month = curvesvg::Render(spans, to - 30 * 86400, to, 3600, "none", "t");
    EXPECT_NE(month.find(">11.06<"), std::string::npos);
    EXPECT_EQ(month.find(">03:00<"), std::string::npos);
}

} // namespace
