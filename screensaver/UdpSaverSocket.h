#pragma once

#include "SaverSocketBase.h"

#include <QObject>
#include <QUdpSocket>

#include <optional>
#include <string>

// nivalisx's socket control: Qt's stock QUdpSocket behind the members the saver uses.
// Host names are looked up without blocking; the datagram leaves when the answer comes.
// Each waiting datagram raises DataArrival once; one the handler did not fetch is dropped
// afterwards, so that a datagram nobody wants cannot hold back the ones behind it.
class UdpSaverSocket : public QObject, public SaverSocketBase {
    Q_OBJECT

public:
    explicit UdpSaverSocket(QObject *parent = nullptr);

    void SetProtocol(int protocol) override { m_protocol = protocol; }
    void Bind() override;
    std::string GetData() override;
    std::string RemoteHostIP() const override { return m_senderAddress; }
    int RemotePort() const override { return m_senderPort; }
    void CloseSck() override;

protected:
    std::optional<std::string> MachineAddress() const override;
    void SendTo(const std::string &host, int port, const std::string &bytes) override;

private:
    void CancelLookup();
    void SendToAddress(const QHostAddress &address, quint16 port, const QByteArray &data);
    void OnReadyRead();
    void OnSocketError(QAbstractSocket::SocketError error);

    QUdpSocket m_socket;
    int m_protocol = 0;
    std::string m_senderAddress;
    int m_senderPort = 0;
    bool m_fetched = false;
    int m_lookupId = -1; // the name look-up under way, -1 for none
};
