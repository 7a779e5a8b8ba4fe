#include "MachineAddress.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace machineaddress {

namespace {

// Addresses are kept in network byte order: the first octet is the first byte in memory.
bool InLoopbackNet(uint32_t address)
{
    unsigned char octets[4];
    std::memcpy(octets, &address, sizeof octets);
    return octets[0] == 127;
}

uint32_t Loopback()
{
    const unsigned char octets[4] = {127, 0, 0, 1};
    uint32_t address = 0;
    std::memcpy(&address, octets, sizeof address);
    return address;
}

// Route flags of /proc/net/route (RTF_UP and RTF_REJECT of <net/route.h>).
constexpr uint32_t kRouteUp = 0x0001;
constexpr uint32_t kRouteReject = 0x0200;

std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos)
            break;
        const size_t end = std::min(line.find_first_of(" \t", start), line.size());
        fields.push_back(line.substr(start, end - start));
        at = end;
    }
    return fields;
}

bool ParseNumber(std::string_view text, int base, uint32_t *value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value, base);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

uint32_t Choose(const std::vector<InterfaceAddress> &addresses, const std::vector<DefaultRoute> &defaultRoutes)
{
    for (const DefaultRoute &route : defaultRoutes) {
        for (const InterfaceAddress &item : addresses) {
            if (item.interfaceName == route.interfaceName)
                return item.address;
        }
    }
    for (const InterfaceAddress &item : addresses) {
        if (item.up && !item.loopback && !InLoopbackNet(item.address))
            return item.address;
    }
    return Loopback();
}

std::vector<DefaultRoute> ParseDefaultRoutes(std::string_view routeTable)
{
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT,
    // numbers in hex except the counts and the metric; the first line is the heading.
    std::vector<DefaultRoute> routes;
    size_t at = routeTable.find('\n');
    while (at != std::string_view::npos && at < routeTable.size()) {
        const size_t end = std::min(routeTable.find('\n', at + 1), routeTable.size());
        const std::vector<std::string_view> fields = Fields(routeTable.substr(at + 1, end - at - 1));
        at = end;
        if (fields.size() < 8)
            continue;
        uint32_t destination = 1, flags = 0, metric = 0, mask = 1;
        if (!ParseNumber(fields[1], 16, &destination) || !ParseNumber(fields[3], 16, &flags)
            || !ParseNumber(fields[6], 10, &metric) || !ParseNumber(fields[7], 16, &mask))
            continue;
        if (destination != 0 || mask != 0 || (flags & kRouteUp) == 0 || (flags & kRouteReject) != 0)
            continue;
        routes.push_back({std::string(fields[0]), metric});
    }
    std::stable_sort(routes.begin(), routes.end(),
                     [](const DefaultRoute &a, const DefaultRoute &b) { return a.metric < b.metric; });
    return routes;
}

} // namespace machineaddress
