/*
 * Builds the HTML status page as one string from a StatusSnapshot and the history spans, in
 * Russian or English. Render picks a table of phrases and appends, in order, the head with an
 * inline style sheet, the reading with its age, the source and broker health, today's lowest and
 * highest with the trend, the request counters, and the curve from curvesvg with links to longer
 * spans. The helpers format a temperature, an age and a moment with the same table. The source
 * name, error texts and version go through htmltext::Escape.
 */
#include "StatusPage.h"

#include "CurveSvg.h"
#include "HtmlText.h"
#include "TimeText.h"

#include <cmath>
#include <cstdio>

namespace temperd::statuspage {

namespace {

// One phrase per field, in the page's order. Both tables below fill it by position, so a new field
// must be added at the same place in each of them or every later phrase shifts by one.
struct Words {
    // Goes into the html element's lang attribute.
    const char *lang;
    const char *title;
    const char *noReading;
    const char *measuredAt;
    const char *ago;
    const char *justNow;
    const char *minutes;
    const char *hours;
    const char *days;
    const char *stale;
    const char *source;
    const char *working;
    const char *failing;
    const char *waiting;
    const char *lastGood;
    const char *lastError;
    const char *never;
    const char *today;
    const char *lowest;
    const char *highest;
    const char *at;
    const char *trend;
    const char *rising;
    const char *falling;
    const char *steady;
    const char *unknownTrend;
    const char *lastHours;
    const char *noData;
    const char *requests;
    const char *answered;
    const char *rateLimited;
    const char *malformed;
    const char *history;
    const char *historyBroken;
    const char *span24;
    const char *span7d;
    const char *span30d;
    // Put in place of the point that snprintf writes, so Russian shows a decimal comma.
    const char *decimal;
    const char *broker;
    const char *brokerConnected;
    const char *brokerLost;
    const char *since;
    const char *retryingIn;
    // The unit after the retry countdown.
    const char *seconds;
    const char *connecting;
    const char *notRetried;
};

// The default table: any language other than English gets these phrases.
constexpr Words kRussian = {"ru",
                            "Температура на улице",
                            "Показаний ещё нет",
                            "измерено в",
                            "назад",
                            "только что",
                            "мин",
                            "ч",
                            "дн",
                            "Новых показаний нет больше часа",
                            "Источник",
                            "работает",
                            "сбой",
                            "ещё не опрошен",
                            "последнее удачное чтение",
                            "последняя ошибка",
                            "не было",
                            "Сегодня",
                            "минимум",
                            "максимум",
                            "в",
                            "За последний час",
                            "теплеет",
                            "холодает",
                            "без изменений",
                            "мало данных",
                            "Последние",
                            "Нет данных за это время",
                            "Запросы хранителей экрана с запуска",
                            "отвечено",
                            "отклонено ограничением частоты",
                            "неверных",
                            "История",
                            "История не записывается",
                            "24 часа",
                            "7 дней",
                            "30 дней",
                            ",",
                            "MQTT-брокер",
                            "подключён",
                            "нет соединения",
                            "с",
                            "повторная попытка через",
                            "с",
                            "подключается",
                            "попыток не будет до перезапуска"};

constexpr Words kEnglish = {"en",
                            "Outdoor temperature",
                            "No reading yet",
                            "measured at",
                            "ago",
                            "just now",
                            "min",
                            "h",
                            "d",
                            "No new reading for over an hour",
                            "Source",
                            "working",
                            "failing",
                            "not read yet",
                            "last good read",
                            "last error",
                            "none",
                            "Today",
                            "lowest",
                            "highest",
                            "at",
                            "Last hour",
                            "rising",
                            "falling",
                            "steady",
                            "not enough readings",
                            "Last",
                            "No readings in this time",
                            "Saver requests since start",
                            "answered",
                            "refused by the rate limit",
                            "malformed",
                            "History",
                            "History is not being written",
                            "24 hours",
                            "7 days",
                            "30 days",
                            ".",
                            "MQTT broker",
                            "connected",
                            "not connected",
                            "since",
                            "retrying in",
                            "s",
                            "connecting",
                            "not tried again until restarted"};

// Formats one decimal with the locale's decimal mark, a true minus sign and a no-break space
// before °C. For example, -3.4 in Russian gives "−3,4 °C".
std::string Celsius(double value, const Words &w)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string out = text;
    // Small negatives such as -0.04 round to "-0.0". This is checked before the point and sign are
    // replaced, and the result shows as zero with no minus sign.
    if (out == "-0.0")
        out = "0.0";
    if (const auto point = out.find('.'); point != std::string::npos)
        out.replace(point, 1, w.decimal);
    // out is never empty here, because snprintf always writes at least a digit.
    if (out[0] == '-')
        out.replace(0, 1, "\u2212");
    return out + "\u00a0\u00b0C";
}

// Whole minutes only, with truncation rather than rounding. For example, 5400 s becomes 90 min and
// gives "1 h 30 min ago". Ages of 24 to 48 hours still show hours, such as "30 h 0 min". From 2880
// minutes on, only whole days show, so 200000 s gives 3333 min and "2 d ago".
std::string Age(std::time_t seconds, const Words &w)
{
    if (seconds < 60)
        return w.justNow;
    const long long minutes = seconds / 60;
    std::string text;
    if (minutes >= 2 * 24 * 60)
        text = std::to_string(minutes / (24 * 60)) + "\u00a0" + w.days;
    else if (minutes >= 60)
        text = std::to_string(minutes / 60) + "\u00a0" + w.hours + " " + std::to_string(minutes % 60) + "\u00a0"
               + w.minutes;
    else
        text = std::to_string(minutes) + "\u00a0" + w.minutes;
    return text + " " + w.ago;
}

// A moment as the page shows it: the time of day, with the date when it is not today.
std::string When(std::time_t t, std::time_t now)
{
    // Local time in both cases, so "today" follows the host's time zone. localtime_r keeps the
    // call usable from several HTTP workers at once.
    std::tm local{}, today{};
    localtime_r(&t, &local);
    localtime_r(&now, &today);
    char text[32];
    const bool sameDay = local.tm_year == today.tm_year && local.tm_yday == today.tm_yday;
    return std::string(text, std::strftime(text, sizeof text, sameDay ? "%H:%M" : "%d.%m.%Y %H:%M", &local));
}

// The page's only style sheet, inlined because the Content-Security-Policy allows inline styles
// and nothing else. Colours are custom properties that the dark-mode media query redefines, so the
// rules below never name a colour directly.
const char *kStyle =
    ":root{color-scheme:light dark;--fg:#1d2733;--bg:#f4f6f8;--card:#fff;--muted:#5b6775;--line:#1f6fd1;"
    "--band:rgba(31,111,209,.18);--grid:#d5dbe1;--bad:#b3261e;--good:#1b7f3a}"
    "@media(prefers-color-scheme:dark){:root{--fg:#e6edf3;--bg:#0f1419;--card:#182028;--muted:#9aa7b4;"
    "--line:#6cb1ff;--band:rgba(108,177,255,.2);--grid:#2c3744;--bad:#ff8a80;--good:#7fd99a}}"
    "html{background:var(--bg)}"
    "body{margin:0 auto;max-width:60rem;padding:1rem;font:16px/1.45 system-ui,-apple-system,'Segoe UI',"
    "'PT Sans','Liberation Sans',sans-serif;color:var(--fg);background:var(--bg)}"
    "h1{font-size:1.1rem;font-weight:600;margin:.2rem 0 .6rem;color:var(--muted)}"
    "section{background:var(--card);border-radius:.6rem;padding:.8rem 1rem;margin:0 0 .8rem;overflow:hidden}"
    ".now{font-size:clamp(3.2rem,14vw,6.5rem);font-weight:700;line-height:1.05;letter-spacing:-.02em;"
    "white-space:nowrap}"
    ".when{color:var(--muted)}.bad{color:var(--bad);font-weight:600}.good{color:var(--good);font-weight:600}"
    ".facts{margin:0 0 .8rem;display:grid;grid-template-columns:repeat(auto-fit,minmax(15rem,1fr));gap:.8rem}"
    ".facts section{margin:0}h2{font-size:.95rem;margin:0 0 .3rem;color:var(--muted);font-weight:600}"
    "p{margin:.15rem 0;overflow-wrap:anywhere}"
    ".curve{width:100%;height:auto;display:block}.curve text{font-size:13px;fill:var(--muted)}"
    ".plot{fill:none}.grid{stroke:var(--grid);stroke-width:1}.zero{stroke:var(--muted);stroke-width:1}"
    ".line{fill:none;stroke:var(--line);stroke-width:2;stroke-linejoin:round}.band{fill:var(--band)}"
    ".dot{fill:var(--line)}.tx{text-anchor:middle}.ty{text-anchor:end}.none{text-anchor:middle}"
    "nav a{margin-right:1rem;color:var(--fg)}footer{color:var(--muted);font-size:.85rem}"
    "footer a{color:var(--muted)}"
    // On a phone the drawing is scaled to under half its size: its labels grow to stay legible.
    "@media(max-width:600px){.curve text{font-size:26px}.line{stroke-width:4}}";

} // namespace

// Appends the sections in a fixed order into one string. Every branch closes the tags it opens, so
// a missing reading, link or day figure changes only the text inside them.
std::string Render(const StatusSnapshot &s, const std::vector<HistorySpan> &curve, int hours, std::time_t step,
                   PageLanguage language)
{
    // Only English is matched, so any other language value falls back to Russian.
    const Words &w = language == PageLanguage::English ? kEnglish : kRussian;
    using htmltext::Escape;
    // The refresh meta makes the browser reload the page every 60 seconds with no script, which
    // the policy forbids.
    std::string html = std::string("<!DOCTYPE html><html lang=\"") + w.lang
                       + "\"><head><meta charset=\"utf-8\">"
                         "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
                         "<meta http-equiv=\"refresh\" content=\"60\"><title>";
    // With a reading, the tab title leads with the temperature, so it can be read from the tab
    // alone.
    html += s.latest ? Celsius(s.latest->celsius, w) + " \u2014 " + w.title : std::string(w.title);
    html += std::string("</title><style>") + kStyle + "</style></head><body><h1>" + w.title + "</h1>";

    // The reading.
    html += "<section>";
    if (s.latest) {
        // Clamped at zero, so a measuredAt later than now, for example after a clock step, shows
        // "just now" and not a negative age.
        const std::time_t age = std::max<std::time_t>(0, s.now - s.latest->measuredAt);
        html += "<div class=\"now\">" + Celsius(s.latest->celsius, w) + "</div><p class=\"when\">" + w.measuredAt + " "
                + When(s.latest->measuredAt, s.now) + ", " + Age(age, w) + "</p>";
        // The warning comes in addition to the age. The reading is still shown.
        if (age > kStaleAfterSeconds)
            html += std::string("<p class=\"bad\">") + w.stale + "</p>";
    } else {
        // An em dash stands in the big number's place, so the layout keeps its height.
        html += std::string("<div class=\"now\">\u2014</div><p class=\"bad\">") + w.noReading + "</p>";
    }
    html += "</section><div class=\"facts\">";

    // The source's health.
    html += std::string("<section><h2>") + w.source + "</h2><p>" + Escape(s.source) + ": ";
    // With no attempt yet in either counter, the up flag says nothing, so "not read yet" is shown
    // instead of working or failing.
    if (s.health.goodReads + s.health.failedReads == 0)
        html += w.waiting;
    else
        html += s.health.up ? std::string("<span class=\"good\">") + w.working + "</span>"
                            : std::string("<span class=\"bad\">") + w.failing + "</span>";
    // A lastGoodAt of zero is taken to mean there has been no good read.
    html += std::string("</p><p>") + w.lastGood + ": "
            + (s.health.lastGoodAt ? When(s.health.lastGoodAt, s.now) : std::string(w.never)) + "</p>";
    // Only present for a source that keeps a connection. Other sources show no broker line.
    if (s.link) {
        const LinkStatus &link = *s.link;
        html += std::string("<p>") + w.broker + ": ";
        if (link.connected) {
            html += std::string("<span class=\"good\">") + w.brokerConnected + "</span> " + w.since + " "
                    + When(link.since, s.now);
        } else {
            html += std::string("<span class=\"bad\">") + w.brokerLost + "</span>";
            // A since of 0 is left out, so the line then reads only "not connected".
            if (link.since != 0)
                html += std::string(" ") + w.since + " " + When(link.since, s.now);
            html += ", ";
            // There are three states. With no retry, it says none will follow. With a retry time
            // still ahead, it shows the seconds left: retryAt = now + 12 gives "retrying in 12 s".
            // Once that time has passed, it shows "connecting".
            if (!link.retrying)
                html += w.notRetried;
            else if (link.retryAt > s.now)
                html += std::string(w.retryingIn) + " " + std::to_string(link.retryAt - s.now) + "\u00a0" + w.seconds;
            else
                html += w.connecting;
        }
        html += "</p>";
    }
    // Shown only when an error time is set. The error text comes from the source and is escaped.
    if (s.health.lastErrorAt)
        html += std::string("<p>") + w.lastError + " (" + When(s.health.lastErrorAt, s.now)
                + "): " + Escape(s.health.lastError) + "</p>";
    // An empty problem means the history is being written, so no line appears.
    if (!s.historyProblem.empty())
        html += std::string("<p class=\"bad\">") + w.historyBroken + ": " + Escape(s.historyProblem) + "</p>";
    html += "</section>";

    // The day and the hour.
    html += std::string("<section><h2>") + w.today + "</h2>";
    // Both are needed. With either missing, the section says there is no data for the day.
    if (s.today.lowest && s.today.highest) {
        html += std::string("<p>") + w.lowest + " " + Celsius(s.today.lowest->celsius, w) + " " + w.at + " "
                + timetext::HourMinute(s.today.lowest->at) + "</p>";
        html += std::string("<p>") + w.highest + " " + Celsius(s.today.highest->celsius, w) + " " + w.at + " "
                + timetext::HourMinute(s.today.highest->at) + "</p>";
    } else {
        html += std::string("<p>") + w.noData + "</p>";
    }
    // Unknown, or any other value, shows the "not enough readings" phrase. The same order of cases
    // picks the arrow below, so the two always agree.
    const char *trend = s.trend == dayfigures::Trend::Rising    ? w.rising
                        : s.trend == dayfigures::Trend::Falling ? w.falling
                        : s.trend == dayfigures::Trend::Steady  ? w.steady
                                                                : w.unknownTrend;
    // Unknown gets no arrow at all, not a blank with a trailing space.
    const char *arrow = s.trend == dayfigures::Trend::Rising    ? "\u2197 "
                        : s.trend == dayfigures::Trend::Falling ? "\u2198 "
                        : s.trend == dayfigures::Trend::Steady  ? "\u2192 "
                                                                : "";
    html += std::string("<p>") + w.trend + ": " + arrow + trend + "</p></section>";

    // Counted since the process started, taken from the snapshot's copy of the responder's
    // counters. The closing div ends the facts grid.
    html += std::string("<section><h2>") + w.requests + "</h2><p>" + w.answered + ": "
            + std::to_string(s.requests.answered) + "</p><p>" + w.rateLimited + ": "
            + std::to_string(s.requests.rateLimited) + "</p><p>" + w.malformed + ": "
            + std::to_string(s.requests.malformed) + "</p></section></div>";

    // The curve.
    const std::string spanText = hours % 24 == 0 && hours > 24 ? std::to_string(hours / 24) + "\u00a0" + w.days
                                                               : std::to_string(hours) + "\u00a0" + w.hours;
    // spanText uses days only for a whole number of days above one: 168 hours gives "7 d", 24
    // gives "24 h" and 36 gives "36 h".
    const std::string heading = std::string(w.lastHours) + " " + spanText + ", \u00b0C";
    // The drawn window runs from hours before now up to now, with the step the spans were cut
    // with. The no-data phrase and the heading are handed over as text for the drawing.
    html += "<section><h2>" + heading + "</h2>"
            + curvesvg::Render(curve, s.now - static_cast<std::time_t>(hours) * 3600, s.now, step, w.noData, heading)
            + "<nav><a href=\"/\">" + w.span24 + "</a>";
    // Links to longer spans appear only when the history keeps that many days. Any longer request
    // would be refused by the server's hours check.
    if (s.keepDays >= 7)
        html += std::string("<a href=\"/history?hours=168\">") + w.span7d + "</a>";
    if (s.keepDays >= 30)
        html += std::string("<a href=\"/history?hours=720\">") + w.span30d + "</a>";
    html += "</nav></section>";

    // The version is escaped like any other outside text. The links point at the JSON and metrics
    // routes of the same server.
    html += "<footer>temperd " + Escape(s.version)
            + " \u00b7 <a href=\"/api/v1/reading\">JSON</a> \u00b7 <a href=\"/metrics\">metrics</a></footer>"
              "</body></html>\n";
    return html;
}

} // namespace temperd::statuspage
