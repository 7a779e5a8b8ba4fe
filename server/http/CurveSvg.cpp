/*
 * Draws the temperature history as one SVG string: a plot frame, vertical local-time grid lines
 * with labels, horizontal degree lines, then each run of spans as a band from lowest to highest
 * with the mean as a line, or a lone dot. Two lambdas, x and y, map times and degrees into the
 * fixed plot rectangle inside an 800 by 300 view box. The time axis is drawn before the spans are
 * looked at, so with no spans the frame, the time axis and the no-data text still appear.
 */
#include "CurveSvg.h"

#include "HtmlText.h"
#include "TimeText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace temperd::curvesvg {

namespace {

// The plot area in view-box units; the axis labels sit in the margins left of kLeft and below
// kBottom.
constexpr double kLeft = 46, kRight = 790, kTop = 12, kBottom = 272;

std::string Fixed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// %g drops trailing zeros, so grid labels read "5" or "-10" rather than "5.000000".
std::string CelsiusLabel(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    std::string label = text;
    // A true minus sign: the hyphen reads as a dash next to the figures.
    if (!label.empty() && label[0] == '-')
        label.replace(0, 1, "\u2212");
    return label;
}

// The first local moment at or after t that is a whole multiple of `hours` hours of the day
// (midnight when hours is 24), and the next after it, found by the calendar so that summer
// time shifts no tick.
std::time_t NextTick(std::time_t t, int hours)
{
    std::tm local{};
    localtime_r(&t, &local);
    local.tm_min = 0;
    local.tm_sec = 0;
    // Rounds the hour down to a multiple: 14:37 with hours 3 gives 12:00, which lies before t, so
    // the loop below steps on to 15:00.
    local.tm_hour = (local.tm_hour / hours) * hours;
    // With -1, mktime decides whether summer time holds at that moment, so ticks stay on the wall
    // clock.
    local.tm_isdst = -1;
    std::time_t tick = std::mktime(&local);
    while (tick < t) {
        local.tm_hour += hours;
        local.tm_isdst = -1;
        // mktime normalises what it is given (an hour past 23 rolls into the next day); working on
        // a copy keeps local's hour counting up from the same day.
        std::tm copy = local;
        tick = std::mktime(&copy);
    }
    return tick;
}

} // namespace

std::string Render(const std::vector<HistorySpan> &spans, std::time_t from, std::time_t to, std::time_t step,
                   const std::string &noData, const std::string &title)
{
    std::string svg = "<svg class=\"curve\" viewBox=\"0 0 800 300\" role=\"img\" aria-label=\""
                      + htmltext::Escape(title) + "\" xmlns=\"http://www.w3.org/2000/svg\">";
    svg += "<rect x=\"" + Fixed(kLeft) + "\" y=\"" + Fixed(kTop) + "\" width=\"" + Fixed(kRight - kLeft)
           + "\" height=\"" + Fixed(kBottom - kTop) + "\" class=\"plot\"/>";
    // At least one second, so an empty or reversed range never divides by zero; x maps from to
    // kLeft and to to kRight, e.g. 6 hours into a 24-hour span gives 46 + 744 × 0.25 = 232.
    const double span = static_cast<double>(std::max<std::time_t>(to - from, 1));
    auto x = [&](std::time_t t) { return kLeft + (kRight - kLeft) * static_cast<double>(t - from) / span; };

    // The time axis: every 1, 3 or 6 hours up to two days, then every day or more.
    const double hours = span / 3600.0;
    // A 30-hour span gives hours 30 and a tick every 6 hours; past 48 hours ticks fall at
    // midnight.
    const int tickHours = hours <= 6 ? 1 : hours <= 24 ? 3 : hours <= 48 ? 6 : 24;
    // Keeps day labels to about eight: 30 days gives ceil(30 / 8) = 4, so every fourth midnight is
    // drawn, starting with the first.
    const int dayStride = std::max(1, static_cast<int>(std::ceil(hours / 24.0 / 8.0)));
    int dayCount = 0;
    // tick + 1 makes NextTick look past the tick just drawn.
    for (std::time_t tick = NextTick(from, tickHours); tick <= to; tick = NextTick(tick + 1, tickHours)) {
        if (tickHours == 24 && dayCount++ % dayStride != 0)
            continue;
        std::tm local{};
        localtime_r(&tick, &local);
        char label[16];
        std::strftime(label, sizeof label, tickHours == 24 ? "%d.%m" : "%H:%M", &local);
        const std::string at = Fixed(x(tick));
        svg += "<line class=\"grid\" x1=\"" + at + "\" x2=\"" + at + "\" y1=\"" + Fixed(kTop) + "\" y2=\""
               + Fixed(kBottom) + "\"/><text class=\"tx\" x=\"" + at + "\" y=\"292\">" + label + "</text>";
    }

    // Without readings no degree axis can be derived, so only the message is added.
    if (spans.empty()) {
        svg += "<text class=\"none\" x=\"418\" y=\"150\">" + htmltext::Escape(noData) + "</text></svg>";
        return svg;
    }
    double lowest = spans.front().lowest, highest = spans.front().highest;
    for (const HistorySpan &s : spans) {
        lowest = std::min(lowest, s.lowest);
        highest = std::max(highest, s.highest);
    }
    // About five lines of whole, round degrees.
    const double range = std::max(highest - lowest, 1.0);
    // Example: lowest 3.2, highest 17.8, range 14.6; 14.6 / 1 and 14.6 / 2 exceed 6, 14.6 / 5 does
    // not, so the step is 5, bottom 0, top 20.
    double gridStep = 1;
    for (const double candidate : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0})
        if (range / candidate <= 6) {
            gridStep = candidate;
            break;
        }
    const double bottom = std::floor(lowest / gridStep) * gridStep;
    // Keeps top above bottom when every reading is the same: all 0 gives bottom 0 and top 1, so y
    // never divides by zero.
    const double top = std::max(std::ceil(highest / gridStep) * gridStep, bottom + gridStep);
    auto y = [&](double celsius) { return kBottom - (kBottom - kTop) * (celsius - bottom) / (top - bottom); };
    // The small tolerance keeps the top line when repeated addition lands a hair above it.
    for (double value = bottom; value <= top + 1e-9; value += gridStep) {
        const std::string at = Fixed(y(value));
        svg += "<line class=\"" + std::string(value == 0 ? "zero" : "grid") + "\" x1=\"" + Fixed(kLeft) + "\" x2=\""
               + Fixed(kRight) + "\" y1=\"" + at + "\" y2=\"" + at + "\"/><text class=\"ty\" x=\"" + Fixed(kLeft - 6)
               + "\" y=\"" + Fixed(y(value) + 4) + "\">" + CelsiusLabel(value) + "</text>";
    }

    // Runs of spans without a gap longer than three steps (or ten minutes, for readings
    // taken less often than the step) become one line each.
    const std::time_t gap = std::max<std::time_t>(3 * step, 600);
    std::size_t begin = 0;
    while (begin < spans.size()) {
        std::size_t end = begin + 1;
        // The gap is measured between the starts of neighbouring spans in the order given; with
        // step 60 it is 600 seconds, with step 300 it is 900.
        while (end < spans.size() && spans[end].from - spans[end - 1].from <= gap)
            ++end;
        // Each point sits mid-step, held at to so the last one stays inside the right edge.
        auto middle = [&](const HistorySpan &s) { return x(std::min(s.from + step / 2, to)); };
        std::string band, line;
        for (std::size_t i = begin; i < end; ++i) {
            band += Fixed(middle(spans[i])) + "," + Fixed(y(spans[i].highest)) + " ";
            line += Fixed(middle(spans[i])) + "," + Fixed(y(spans[i].mean)) + " ";
        }
        // The band runs out along the highs and back along the lows, so the points close into one
        // polygon.
        for (std::size_t i = end; i-- > begin;)
            band += Fixed(middle(spans[i])) + "," + Fixed(y(spans[i].lowest)) + " ";
        // One span cannot make a line, so it is drawn as a dot at its mean.
        if (end - begin == 1)
            svg += "<circle class=\"dot\" cx=\"" + Fixed(middle(spans[begin])) + "\" cy=\""
                   + Fixed(y(spans[begin].mean)) + "\" r=\"3\"/>";
        else
            svg +=
                "<polygon class=\"band\" points=\"" + band + "\"/><polyline class=\"line\" points=\"" + line + "\"/>";
        begin = end;
    }
    svg += "<text class=\"unit\" x=\"" + Fixed(kLeft + 6) + "\" y=\"" + Fixed(kTop + 16) + "\">\u00b0C</text>";
    svg += "</svg>";
    return svg;
}

} // namespace temperd::curvesvg
