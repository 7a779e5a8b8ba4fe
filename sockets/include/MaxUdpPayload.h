#pragma once

#include <cstdint>

namespace socklayer {

// The largest payload of one UDP datagram over IPv4: an IP packet of at most 65535 bytes
// less its 20-byte header and the 8-byte UDP header. Linux has no SO_MAX_MSG_SIZE to ask,
// and a receive buffer of this size holds any datagram whole. In a header of its own so
// that a program sizing its buffer by it (NivalisX.scr) needs nothing else of the library.
inline constexpr int32_t kMaxUdpPayload = 65507;

} // namespace socklayer
