#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The computer's own IPv4 address, meant as the address its LAN knows it by: the one
// both screen savers guess the provider from and the socket library reports as the
// local machine's address. Looking up the host's own name gives no such thing on
// Linux, where /etc/hosts of Debian and Ubuntu maps it to 127.0.1.1. So the choice is:
//  1. the first IPv4 address of the interface that carries the default route (of the
//     main routing table; with several default routes, the one of lowest metric);
//  2. else the first IPv4 address outside 127/8 of an interface that is up and is not
//     a loopback;
//  3. else 127.0.0.1.
// Plain C++ and POSIX, so that nivalisx can use it without the rest of the library.
namespace machineaddress {

// One IPv4 address of an interface, in the order the system lists them.
struct InterfaceAddress {
    std::string interfaceName;
    uint32_t address = 0; // network byte order
    bool up = false;
    bool loopback = false;
};

struct DefaultRoute {
    std::string interfaceName;
    uint32_t metric = 0;
};

// The choice of the rules above, in network byte order.
uint32_t Choose(const std::vector<InterfaceAddress> &addresses, const std::vector<DefaultRoute> &defaultRoutes);

// The default routes that are up in the text of /proc/net/route, lowest metric first.
std::vector<DefaultRoute> ParseDefaultRoutes(std::string_view routeTable);

// Asks the system. Gives 0 with the address (network byte order) in *address, or the
// errno value that kept the interface list from being read. A routing table that
// cannot be read only leaves rule 1 out.
int Find(uint32_t *address);

} // namespace machineaddress
