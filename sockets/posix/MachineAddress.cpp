#include "MachineAddress.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <ifaddrs.h>
#include <iterator>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>

namespace MachineAddress {

namespace {

bool InLoopbackNet(uint32_t address) { return (ntohl(address) >> 24) == 127; }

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

std::vector<InterfaceAddress> ListAddresses(int *error)
{
    std::vector<InterfaceAddress> addresses;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0) {
        *error = errno;
        return addresses;
    }
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        InterfaceAddress item;
        item.interfaceName = entry->ifa_name ? entry->ifa_name : "";
        item.address = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr.s_addr;
        item.up = (entry->ifa_flags & IFF_UP) != 0;
        item.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        addresses.push_back(std::move(item));
    }
    ::freeifaddrs(list);
    *error = 0;
    return addresses;
}

std::string ReadRouteTable()
{
    std::ifstream in("/proc/net/route");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    return htonl(INADDR_LOOPBACK);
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
        if (destination != 0 || mask != 0 || (flags & RTF_UP) == 0 || (flags & RTF_REJECT) != 0)
            continue;
        routes.push_back({std::string(fields[0]), metric});
    }
    std::stable_sort(routes.begin(), routes.end(),
                     [](const DefaultRoute &a, const DefaultRoute &b) { return a.metric < b.metric; });
    return routes;
}

int Find(uint32_t *address)
{
    int error = 0;
    const std::vector<InterfaceAddress> addresses = ListAddresses(&error);
    if (error != 0)
        return error;
    *address = Choose(addresses, ParseDefaultRoutes(ReadRouteTable()));
    return 0;
}

} // namespace MachineAddress
