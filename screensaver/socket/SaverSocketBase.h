#pragma once

#include "SaverSocket.h"

#include <optional>
#include <string>

// What every socket control of the savers does the same way, whatever carries its
// datagrams: the destination they keep, the rules of SendData before anything goes out
// and the computer's address when the system cannot tell it. A control derives from this
// and adds its transport: binding, one datagram to a host and port, fetching, closing.
//  - An empty payload is no datagram: SendData returns at once, whatever the destination,
//    raises nothing and leaves a send still waiting for its host's name alone. This is
//    what the socket object does (an empty text sends nothing and is not an error), and
//    the saver never polls with an empty request, so nothing it relies on sends one.
//  - A payload to an empty RemoteHost fails with 10047, "Address family not supported by
//    protocol family.", as the socket object's datagram send does, and nothing goes out.
//  - LocalIP is the address of a machine without a network, 127.0.0.1, when the system
//    cannot list its adapters: the provider guess then takes row 0, as it would on such
//    a machine, instead of the saver failing to start.
class SaverSocketBase : public SaverSocket {
public:
    // The address LocalIP gives when the system cannot tell the computer's own.
    static constexpr const char *kNoNetworkAddress = "127.0.0.1";

    std::string LocalIP() const final;
    void SetRemoteHost(const std::string &host) final { m_remoteHost = host; }
    void SetRemotePort(int port) final { m_remotePort = port; }
    void SendData(const std::string &bytes) final;

protected:
    // The computer's LAN address as dotted text; nothing when the system cannot tell.
    virtual std::optional<std::string> MachineAddress() const = 0;
    // One datagram of at least one byte to host, a dotted IPv4 address or a name (never
    // empty), and port. Throws Failure when it cannot be sent at once; a name may be
    // looked up in the background, and Sent tells where the bytes went.
    virtual void SendTo(const std::string &host, int port, const std::string &bytes) = 0;
    // The words for an error number of this control. The socket library's English ones
    // unless the transport has its own.
    virtual std::string FailureText(int number) const;

private:
    std::string m_remoteHost;
    int m_remotePort = 0;
};
