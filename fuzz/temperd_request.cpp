// temperd's side of the exchange: the check of any datagram as a request, and the reply
// text made from any reading (value and time).
#include "Reading.h"
#include "ReadingProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    readingprotocol::IsValidRequest(std::string_view(reinterpret_cast<const char *>(data), size));
    if (size >= sizeof(double) + sizeof(std::time_t)) {
        temperd::Reading reading;
        std::memcpy(&reading.celsius, data, sizeof(double));
        std::memcpy(&reading.measuredAt, data + sizeof(double), sizeof(std::time_t));
        const std::string reply = temperd::FormatReply(reading);
        if (!reply.empty()
            && (reply.size() < readingprotocol::kReplyMinBytes || reply.size() > readingprotocol::kReplyMaxBytes))
            __builtin_trap(); // a reply the saver would throw away
        readingprotocol::FormatCelsius(reading.celsius);
    }
    return 0;
}
