#include "SocketLayer.h"

#include <cstring>
#include <string>

// The address texts of the socket calls (inet_addr, inet_ntoa), the same on every
// platform: Windows' own inet_addr takes the same forms.
namespace socklayer {

namespace {

// Parses one part of an inet_addr text: decimal, octal with a leading 0, or hex
// with 0x. Gives false for an empty or malformed part or one above limit.
bool ParsePart(std::string_view part, uint64_t limit, uint32_t &value)
{
    if (part.empty())
        return false;
    unsigned base = 10;
    if (part.size() > 1 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        base = 16;
        part.remove_prefix(2);
        if (part.empty())
            return false;
    } else if (part.size() > 1 && part[0] == '0') {
        base = 8;
        part.remove_prefix(1);
    }
    uint64_t v = 0;
    for (char c : part) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        if (digit >= base)
            return false;
        v = v * base + digit;
        if (v > limit)
            return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}

} // namespace

uint32_t InetAddr(std::string_view text)
{
    uint32_t parts[4] = {};
    size_t count = 0;
    while (true) {
        const size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        if (count == 4)
            return kInaddrNone;
        // Every part but the last is one byte; the last fills the bytes left.
        const bool last = dot == std::string_view::npos;
        const uint64_t limit = last ? (count == 0 ? 0xFFFFFFFFull : (1ull << (8 * (4 - count))) - 1) : 0xFF;
        if (!ParsePart(part, limit, parts[count]))
            return kInaddrNone;
        ++count;
        if (last)
            break;
        text.remove_prefix(dot + 1);
    }
    uint32_t host = 0;
    for (size_t i = 0; i + 1 < count; ++i)
        host |= parts[i] << (8 * (3 - i));
    host |= parts[count - 1];
    // Network byte order: the first octet first in memory.
    const unsigned char octets[4] = {static_cast<unsigned char>(host >> 24), static_cast<unsigned char>(host >> 16),
                                     static_cast<unsigned char>(host >> 8), static_cast<unsigned char>(host)};
    uint32_t address = 0;
    std::memcpy(&address, octets, sizeof address);
    return address;
}

std::string InetNtoa(uint32_t address)
{
    unsigned char octets[4];
    std::memcpy(octets, &address, sizeof octets);
    return std::to_string(octets[0]) + '.' + std::to_string(octets[1]) + '.' + std::to_string(octets[2]) + '.'
           + std::to_string(octets[3]);
}

} // namespace socklayer
