// The poll request and the reply parser.
#include "mPublic.h"

namespace mPublic {

std::string VersionText(int major, int minor)
{
    std::string minorText = IntegerText(minor);
    if (minorText.size() < 2)
        minorText.insert(0, 2 - minorText.size(), '0');
    return IntegerText(major) + '.' + minorText;
}

char ChecksumChar(std::string_view bytes)
{
    unsigned sum = 0;
    for (const char byte : bytes)
        sum += static_cast<unsigned char>(byte);
    return static_cast<char>(sum % 256);
}

std::string RequestText(std::string_view tag, int major, int minor)
{
    const std::string body = std::string(tag) + VersionText(major, minor);
    return "tx" + body + ChecksumChar(body);
}

bool ShouldReadReply(std::int64_t bytesTotal) { return bytesTotal > 0 && bytesTotal <= ReplyMaxBytes; }

std::optional<CalendarDate> ReplyDate(std::string_view field)
{
    // The server writes day.month.year; the user's locale has no say in it.
    return DateFromFormat(field, "d.M.yyyy", LocaleInfo::C());
}

std::optional<ClockTime> ReplyTime(std::string_view field)
{
    for (const std::string_view format : {"H:mm:ss", "H:mm"}) {
        if (const auto time = TimeFromFormat(field, format, LocaleInfo::C()))
            return time;
    }
    return std::nullopt;
}

ReplyResult ParseReply(std::string_view datagram)
{
    ReplyResult result;
    if (datagram.size() < ReplyMinBytes || datagram.size() > ReplyMaxBytes)
        return result;

    // Blank positions counted from 1, as the protocol states them; 0 means none.
    const std::size_t p1 = datagram.find(' ') + 1;
    if (p1 <= 10)
        return result;
    const std::size_t p2 = datagram.find(' ', p1) + 1;
    if (p2 <= 16)
        return result;

    result.Date = ReplyDate(datagram.substr(0, p1 - 1));
    if (!result.Date)
        return result;
    result.Clock = ReplyTime(datagram.substr(p1, p2 - p1 - 1));
    if (!result.Clock)
        return result;
    result.Temperature = LeadReal(datagram.substr(p2));
    return result;
}

} // namespace mPublic
