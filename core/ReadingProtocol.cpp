#include "ReadingProtocol.h"

#include "mPublic.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace readingprotocol {

namespace {

// Beyond this a tenth of a degree is below a double's resolution, and ten times the value
// nears the end of long long.
constexpr double kLargestTenthsCelsius = 1e15;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes an unsigned decimal of minDigits to maxDigits ASCII digits off the front of text.
std::optional<int> TakeNumber(std::string_view &text, std::size_t minDigits, std::size_t maxDigits)
{
    std::size_t count = 0;
    while (count < text.size() && count < maxDigits && IsDigit(text[count]))
        ++count;
    if (count < minDigits)
        return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + count, value);
    text.remove_prefix(count);
    return value;
}

bool TakeChar(std::string_view &text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

} // namespace

std::string VersionText(int major, int minor)
{
    std::string minorText = std::to_string(minor);
    if (minorText.size() < 2)
        minorText.insert(0, 2 - minorText.size(), '0');
    return std::to_string(major) + '.' + minorText;
}

unsigned char ChecksumChar(std::string_view body)
{
    unsigned sum = 0;
    for (const char byte : body)
        sum += static_cast<unsigned char>(byte);
    return static_cast<unsigned char>(sum % 256);
}

std::string RequestText(std::string_view tag, int major, int minor)
{
    const std::string body = std::string(tag) + VersionText(major, minor);
    return "tx" + body + static_cast<char>(ChecksumChar(body));
}

bool IsValidRequest(std::string_view datagram)
{
    if (datagram.size() != kRequestSize || datagram.substr(0, 2) != "tx")
        return false;
    const std::string_view version = datagram.substr(8, 4);
    if (!IsDigit(version[0]) || version[1] != '.' || !IsDigit(version[2]) || !IsDigit(version[3]))
        return false;
    return static_cast<unsigned char>(datagram[12]) == ChecksumChar(datagram.substr(2, 10));
}

std::string FormatCelsius(double celsius)
{
    char text[32];
    // Only a value whose tenths fit an integer can be written with one decimal; anything
    // larger (or not a number at all) is far out of range and is written as it is, so a
    // log line about it stays readable instead of rounding into undefined behaviour.
    if (!std::isfinite(celsius) || std::fabs(celsius) >= kLargestTenthsCelsius) {
        std::snprintf(text, sizeof text, "%.6g", celsius);
        return text;
    }
    // nearbyint follows the current rounding mode, which is round-half-to-even unless a
    // caller changed it; the saver rounds the same way.
    const long long tenths = std::llround(std::nearbyint(celsius * 10.0));
    const long long magnitude = tenths < 0 ? -tenths : tenths;
    std::snprintf(text, sizeof text, "%s%lld.%lld", tenths < 0 ? "-" : "", magnitude / 10, magnitude % 10);
    return text;
}

std::string FormatReply(const CalendarDate &date, const ClockTime &time, double celsius)
{
    if (!std::isfinite(celsius) || date.Year < 1000 || date.Year > 9999)
        return {};
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d.%02d.%04d %02d:%02d:%02d ", date.Day, date.Month, date.Year, time.Hour,
                  time.Minute, time.Second);
    std::string reply = stamp + FormatCelsius(celsius);
    if (reply.size() < kReplyMinBytes || reply.size() > kReplyMaxBytes)
        return {};
    return reply;
}

bool ShouldReadReply(std::int64_t bytesTotal)
{
    return bytesTotal > 0 && bytesTotal <= static_cast<std::int64_t>(kReplyMaxBytes);
}

std::optional<CalendarDate> ReplyDate(std::string_view field)
{
    const auto day = TakeNumber(field, 1, 2);
    if (!day || !TakeChar(field, '.'))
        return std::nullopt;
    const auto month = TakeNumber(field, 1, 2);
    if (!month || !TakeChar(field, '.'))
        return std::nullopt;
    const auto year = TakeNumber(field, 4, 4);
    if (!year || !field.empty())
        return std::nullopt;
    return CalendarDate::Make(*year, *month, *day);
}

std::optional<ClockTime> ReplyTime(std::string_view field)
{
    const auto hour = TakeNumber(field, 1, 2);
    if (!hour || !TakeChar(field, ':'))
        return std::nullopt;
    const auto minute = TakeNumber(field, 2, 2);
    if (!minute)
        return std::nullopt;
    std::optional<int> second = 0;
    if (TakeChar(field, ':'))
        second = TakeNumber(field, 2, 2);
    if (!second || !field.empty())
        return std::nullopt;
    return ClockTime::Make(*hour, *minute, *second);
}

ReplyResult ParseReply(std::string_view datagram)
{
    ReplyResult result;
    if (datagram.size() < kReplyMinBytes || datagram.size() > kReplyMaxBytes)
        return result;

    // Blank positions counted from 1, as the protocol states them; 0 means none.
    const std::size_t p1 = datagram.find(' ') + 1;
    if (p1 <= 10)
        return result;
    const std::size_t p2 = datagram.find(' ', p1) + 1;
    if (p2 <= 16)
        return result;

    result.date = ReplyDate(datagram.substr(0, p1 - 1));
    if (!result.date)
        return result;
    result.clock = ReplyTime(datagram.substr(p1, p2 - p1 - 1));
    if (!result.clock)
        return result;
    result.temperature = mPublic::LeadReal(datagram.substr(p2));
    return result;
}

} // namespace readingprotocol
