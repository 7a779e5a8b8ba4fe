#pragma once

#include <functional>
#include <string>

// The socket control "ws" as the saver uses it: one UDP socket, bound once, that sends
// each poll to RemoteHost:RemotePort and raises DataArrival for every datagram waiting.
// nivalis puts the project's own socket library behind it, nivalisx QUdpSocket. Bytes
// travel as std::string, addresses as dotted text.
class SaverSocket {
public:
    static constexpr int kProtocolUdp = 1;

    // A failed synchronous call (Bind, SendData): the socket library's error number
    // and its text.
    struct Failure {
        int number = 0;
        std::string description;
    };

    virtual ~SaverSocket() = default;

    virtual void SetProtocol(int protocol) = 0;
    // Any local address, a port chosen by the system. Throws Failure.
    virtual void Bind() = 0;
    // The computer's IPv4 address as dotted text.
    virtual std::string LocalIP() const = 0;
    virtual void SetRemoteHost(const std::string &host) = 0;
    virtual void SetRemotePort(int port) = 0;
    // One datagram to RemoteHost:RemotePort. Throws Failure when it cannot be sent at
    // once; a host name may be resolved later, and Sent tells where the bytes went.
    virtual void SendData(const std::string &bytes) = 0;
    // Takes the waiting datagram off the socket. Afterwards RemoteHostIP and
    // RemotePort name its sender.
    virtual std::string GetData() = 0;
    virtual std::string RemoteHostIP() const = 0;
    virtual int RemotePort() const = 0;
    virtual void CloseSck() = 0;

    // The control's events; the one who handles them sets them.
    std::function<void(int bytesTotal)> DataArrival;
    // The handler may set *cancelDisplay to keep the control from showing its own box.
    std::function<void(int number, const std::string &description, bool *cancelDisplay)> Error;
    // A datagram left for this dotted IPv4 address.
    std::function<void(const std::string &address)> Sent;

protected:
    void RaiseDataArrival(int bytesTotal)
    {
        if (DataArrival)
            DataArrival(bytesTotal);
    }
    void RaiseError(int number, const std::string &description, bool *cancelDisplay)
    {
        if (Error)
            Error(number, description, cancelDisplay);
    }
    void RaiseSent(const std::string &address)
    {
        if (Sent)
            Sent(address);
    }
};
