// temperd's side of the exchange: the check of any datagram as a request, and the reply
// text made from any reading (value and time).
#include "ReadingProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    temperd::ReadingProtocol::IsValidRequest(std::string_view(reinterpret_cast<const char *>(data), size));
    if (size >= sizeof(double) + sizeof(std::time_t)) {
        temperd::Reading reading;
        std::memcpy(&reading.celsius, data, sizeof(double));
        std::memcpy(&reading.measuredAt, data + sizeof(double), sizeof(std::time_t));
        const std::string reply = temperd::ReadingProtocol::FormatReply(reading);
        if (!reply.empty()
            && (reply.size() < temperd::ReadingProtocol::MinReplySize
                || reply.size() > temperd::ReadingProtocol::MaxReplySize))
            __builtin_trap(); // a reply the saver would throw away
        temperd::ReadingProtocol::FormatCelsius(reading.celsius);
    }
    return 0;
}
