#include "TimeText.h"

#include <string_view>

namespace temperd::timetext {

std::string Iso8601(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char text[40];
    const std::size_t size = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    const std::string_view iso(text, size);
    // %z gives +0200; ISO 8601's extended form, as JavaScript's Date and most parsers
    // take it, has the colon. Built by appending: g++ 12 for arm64 takes an insert here
    // for an overlapping copy (-Wrestrict) and stops the build.
    if (iso.size() < 5)
        return std::string(iso);
    std::string extended(iso.substr(0, iso.size() - 2));
    extended += ':';
    extended += iso.substr(iso.size() - 2);
    return extended;
}

std::string HourMinute(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    return std::string(text, std::strftime(text, sizeof text, "%H:%M", &local));
}

} // namespace temperd::timetext
