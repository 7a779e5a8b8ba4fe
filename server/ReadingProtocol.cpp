#include "ReadingProtocol.h"

#include <cmath>
#include <cstdio>

namespace temperd::ReadingProtocol {

namespace {

// Beyond this a tenth of a degree is below a double's resolution, and ten times the value
// nears the end of long long.
constexpr double LargestTenthsCelsius = 1e15;

} // namespace

unsigned char CheckByte(std::string_view body)
{
    unsigned sum = 0;
    for (const char c : body)
        sum += static_cast<unsigned char>(c);
    return static_cast<unsigned char>(sum % 256);
}

bool IsValidRequest(std::string_view datagram)
{
    if (datagram.size() != RequestSize || datagram.substr(0, 2) != "tx")
        return false;
    const std::string_view version = datagram.substr(8, 4);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (!isDigit(version[0]) || version[1] != '.' || !isDigit(version[2]) || !isDigit(version[3]))
        return false;
    return static_cast<unsigned char>(datagram[12]) == CheckByte(datagram.substr(2, 10));
}

bool IsPlausibleCelsius(double celsius)
{
    return std::isfinite(celsius) && celsius >= LowestCelsius && celsius <= HighestCelsius;
}

std::string FormatCelsius(double celsius)
{
    char text[32];
    // Only a value whose tenths fit an integer can be written with one decimal; anything
    // larger (or not a number at all) is far out of range and is written as it is, so a
    // log line about it stays readable instead of rounding into undefined behaviour.
    if (!std::isfinite(celsius) || std::fabs(celsius) >= LargestTenthsCelsius) {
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

std::string FormatReply(const Reading &reading)
{
    if (!IsPlausibleCelsius(reading.celsius))
        return {};
    std::tm local{};
    if (localtime_r(&reading.measuredAt, &local) == nullptr)
        return {};
    const int year = local.tm_year + 1900;
    if (year < 1000 || year > 9999)
        return {};
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d.%02d.%04d %02d:%02d:%02d ", local.tm_mday, local.tm_mon + 1, year,
                  local.tm_hour, local.tm_min, local.tm_sec);
    std::string reply = stamp + FormatCelsius(reading.celsius);
    if (reply.size() < MinReplySize || reply.size() > MaxReplySize)
        return {};
    return reply;
}

} // namespace temperd::ReadingProtocol
