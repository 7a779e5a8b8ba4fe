// The choice of the computer's LAN address from what the system lists. The system query
// itself is tested on a namespace set up as a home machine (saver_lan).
#include "MachineAddress.h"
#include "SocketLayer.h"

#include <gtest/gtest.h>

using machineaddress::DefaultRoute;
using machineaddress::InterfaceAddress;

namespace {

// Builds an interface entry marked up, and marked loopback only when asked; Choose is fed these
// lists directly, so no system query takes part.
InterfaceAddress Up(const char *name, const char *address, bool loopback = false)
{
    return {name, socklayer::InetAddr(address), true, loopback};
}

// The same entry marked down, with its loopback flag always false.
InterfaceAddress Down(const char *name, const char *address)
{
    return {name, socklayer::InetAddr(address), false, false};
}

// Turns the chosen address back into dotted text, so a failure prints readably and compares with
// the expected strings.
std::string Dotted(uint32_t address) { return socklayer::InetNtoa(address); }

TEST(MachineAddress, ChoosesByDefaultRouteThenFirstUpInterfaceThenLoopback)
{
    // wlan0 is listed twice and after docker0, so the cases can tell route order from interface
    // order, and a first address from a later one.
    const std::vector<InterfaceAddress> home{Up("lo", "127.0.0.1", true), Up("docker0", "172.17.0.1"),
                                             Up("wlan0", "192.168.0.5"), Up("wlan0", "192.168.0.77")};
    // Each case carries its own name, streamed with any failure, so a failing row can be told
    // apart.
    struct Case {
        const char *name;
        std::vector<InterfaceAddress> addresses;
        std::vector<DefaultRoute> routes;
        const char *expected;
    } cases[] = {
        {"default route's interface, its first address", home, {{"wlan0", 600}}, "192.168.0.5"},
        {"the first of several default routes wins", home, {{"docker0", 0}, {"wlan0", 600}}, "172.17.0.1"},
        {"a default route over an interface without IPv4 is passed over",
         home,
         {{"wg0", 0}, {"wlan0", 600}},
         "192.168.0.5"},
        {"no default route: first non-loopback interface that is up", home, {}, "172.17.0.1"},
        {"interfaces that are down do not count",
         {Up("lo", "127.0.0.1", true), Down("eth0", "10.0.7.1"), Up("eth1", "10.17.32.99")},
         {},
         "10.17.32.99"},
        {"an address of 127/8 on another interface does not count",
         {Up("dummy0", "127.0.1.1"), Up("lo", "10.17.32.16", true)},
         {},
         "127.0.0.1"},
        {"nothing but loopback", {Up("lo", "127.0.0.1", true)}, {}, "127.0.0.1"},
        {"no interfaces at all", {}, {}, "127.0.0.1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Dotted(machineaddress::Choose(c.addresses, c.routes)), c.expected) << c.name;
}

TEST(MachineAddress, DefaultRoutesAreReadFromTheKernelsTableLowestMetricFirst)
{
    // The text is tab separated like the kernel's table and starts with a header row; of its six
    // data rows only the eth0 and wlan0 default rows are expected to survive, while the wlan0 row
    // with a non-zero destination and the malformed line are dropped.
    const std::string table = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                              "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                              "wlan0\t0000A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n"
                              "eth0\t00000000\t010011AC\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                              "*\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n"    // unreachable default
                              "tun0\t00000000\t00000000\t0000\t0\t0\t0\t00000000\t0\t0\t0\n" // not up
                              "garbage line\n";
    const std::vector<DefaultRoute> routes = machineaddress::ParseDefaultRoutes(table);
    // eth0 comes first though wlan0 is listed first, because the result is ordered by metric: 100
    // before 600.
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0].interfaceName, "eth0");
    EXPECT_EQ(routes[0].metric, 100u);
    EXPECT_EQ(routes[1].interfaceName, "wlan0");
    // Text with not even a header gives an empty list rather than a failure.
    EXPECT_TRUE(machineaddress::ParseDefaultRoutes("").empty());
}

} // namespace
