#pragma once

#include "HostNameLookup.h"
#include "SaverSocket.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class Socket;

// nivalis's socket control: the project's own Socket control behind the members the
// saver uses. A host name is looked up here, in the background through the socket
// library's look-up service, and the datagram goes to the address found; Sent tells
// the saver which one. The control itself would look the name up blocking, and a name
// server that does not answer would freeze the screen for seconds at every poll.
class ControlSaverSocket : public QObject, public SaverSocket {
    Q_OBJECT

public:
    explicit ControlSaverSocket(QObject *parent = nullptr);
    ~ControlSaverSocket() override;

    void SetProtocol(int protocol) override;
    void Bind() override;
    std::string LocalIP() const override;
    void SetRemoteHost(const std::string &host) override { m_remoteHost = QString::fromStdString(host); }
    void SetRemotePort(int port) override { m_remotePort = port; }
    void SendData(const std::string &bytes) override;
    std::string GetData() override;
    std::string RemoteHostIP() const override;
    int RemotePort() const override;
    void CloseSck() override;

private:
    void SendTo(uint32_t address, int port, const QByteArray &data);

    std::unique_ptr<Socket> ws;
    HostNameLookup m_lookup;
    QString m_remoteHost;
    int m_remotePort = 0;
};
