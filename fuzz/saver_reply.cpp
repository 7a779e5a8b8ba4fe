// The saver's reply handler on any datagram: the size check, then the parse of date,
// time and temperature.
#include "ReadingProtocol.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!readingprotocol::ShouldReadReply(static_cast<std::int64_t>(size)))
        return 0;
    const std::string_view datagram(reinterpret_cast<const char *>(data), size);
    const readingprotocol::ReplyResult result = readingprotocol::ParseReply(datagram);
    if (result.Complete() && !std::isfinite(*result.temperature))
        __builtin_trap(); // the label must never be handed a NaN or an infinity
    return 0;
}
