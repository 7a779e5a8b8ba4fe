#include "TimeZoneGuard.h"
#include "http/CurveSvg.h"
#include "http/PageLanguage.h"
#include "http/StatusPage.h"

#include <gtest/gtest.h>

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
