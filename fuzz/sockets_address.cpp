// The socket library's address texts: inet_addr's forms, and back to dotted text.
#include "SocketLayer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::uint32_t address = socklayer::InetAddr(text);
    if (address != socklayer::kInaddrNone && socklayer::InetAddr(socklayer::InetNtoa(address)) != address)
        __builtin_trap(); // the dotted text of an address must read back as that address
    return 0;
}
