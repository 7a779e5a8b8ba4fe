#include "MachineAddress.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <algorithm>
#include <string>
#include <vector>

// The system's side of the choice on Windows: the adapters and their gateways. An
// adapter with a gateway carries a default route, of the adapter's IPv4 metric.
namespace machineaddress {

int Find(uint32_t *address)
{
    ULONG size = 16 * 1024;
    std::vector<unsigned char> block;
    ULONG rc = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
        block.resize(size);
        rc = ::GetAdaptersAddresses(AF_INET,
                                    GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER
                                        | GAA_FLAG_INCLUDE_GATEWAYS,
                                    nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES *>(block.data()), &size);
    }
    if (rc != NO_ERROR)
        return static_cast<int>(rc);
    std::vector<InterfaceAddress> addresses;
    std::vector<DefaultRoute> routes;
    for (auto *adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES *>(block.data()); adapter; adapter = adapter->Next) {
        const std::string name = adapter->AdapterName ? adapter->AdapterName : "";
        for (auto *unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            if (!unicast->Address.lpSockaddr || unicast->Address.lpSockaddr->sa_family != AF_INET)
                continue;
            InterfaceAddress item;
            item.interfaceName = name;
            item.address = reinterpret_cast<const sockaddr_in *>(unicast->Address.lpSockaddr)->sin_addr.s_addr;
            item.up = adapter->OperStatus == IfOperStatusUp;
            item.loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
            addresses.push_back(item);
        }
        if (adapter->FirstGatewayAddress && adapter->OperStatus == IfOperStatusUp)
            routes.push_back({name, adapter->Ipv4Metric});
    }
    std::stable_sort(routes.begin(), routes.end(),
                     [](const DefaultRoute &a, const DefaultRoute &b) { return a.metric < b.metric; });
    *address = Choose(addresses, routes);
    return 0;
}

} // namespace machineaddress
