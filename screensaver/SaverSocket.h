#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The socket control "ws" as the saver uses it: one UDP socket, bound once, that sends
// each poll to RemoteHost:RemotePort and raises DataArrival for every datagram waiting.
// nivalis puts the project's own socket library behind it, nivalisx QUdpSocket.
class SaverSocket : public QObject {
    Q_OBJECT

public:
    static constexpr int ProtocolUdp = 1;

    // A failed synchronous call (Bind, SendData): the socket library's error number
    // and its text.
    struct Failure {
        int Number = 0;
        QString Description;
    };

    using QObject::QObject;

    virtual void SetProtocol(int protocol) = 0;
    // Any local address, a port chosen by the system. Throws Failure.
    virtual void Bind() = 0;
    // The computer's IPv4 address as dotted text.
    virtual QString LocalIP() const = 0;
    virtual void SetRemoteHost(const QString &host) = 0;
    virtual void SetRemotePort(int port) = 0;
    // One datagram to RemoteHost:RemotePort. Throws Failure when it cannot be sent at
    // once; a host name may be resolved later, and Sent tells where the bytes went.
    virtual void SendData(const QByteArray &data) = 0;
    // Takes the waiting datagram off the socket. Afterwards RemoteHostIP and
    // RemotePort name its sender.
    virtual QByteArray GetData() = 0;
    virtual QString RemoteHostIP() const = 0;
    virtual int RemotePort() const = 0;
    virtual void CloseSck() = 0;

signals:
    void DataArrival(int bytesTotal);
    // The handler may set *cancelDisplay to keep the control from showing its own box.
    void Error(int number, const QString &description, bool *cancelDisplay);
    // A datagram left for this dotted IPv4 address.
    void Sent(const QString &address);
};
