#include "TimeText.h"

namespace temperd::timetext {

std::string Iso8601(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char text[40];
    const std::size_t size = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string iso(text, size);
    // %z gives +0200; ISO 8601's extended form, as JavaScript's Date and most parsers
    // take it, has the colon.
    if (iso.size() >= 5)
        iso.insert(iso.size() - 2, ":");
    return iso;
}

std::string HourMinute(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    return std::string(text, std::strftime(text, sizeof text, "%H:%M", &local));
}

} // namespace temperd::timetext
