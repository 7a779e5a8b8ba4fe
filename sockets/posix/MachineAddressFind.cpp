#include "MachineAddress.h"

#include <cerrno>
#include <fstream>
#include <ifaddrs.h>
#include <iterator>
#include <net/if.h>
#include <netinet/in.h>

// The system's side of the choice on Linux: the interface list and the main routing table.
namespace machineaddress {

namespace {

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

int Find(uint32_t *address)
{
    int error = 0;
    const std::vector<InterfaceAddress> addresses = ListAddresses(&error);
    if (error != 0)
        return error;
    *address = Choose(addresses, ParseDefaultRoutes(ReadRouteTable()));
    return 0;
}

} // namespace machineaddress
