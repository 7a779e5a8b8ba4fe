#pragma once

#include "SaverSocket.h"

#include <memory>

class Socket;

// nivalis's socket control: the project's own Socket control behind the members the
// saver uses. A host name is resolved here, once per datagram as the control itself
// would, so that the saver learns which address its poll went to.
class ControlSaverSocket : public SaverSocket {
    Q_OBJECT

public:
    explicit ControlSaverSocket(QObject *parent = nullptr);
    ~ControlSaverSocket() override;

    void SetProtocol(int protocol) override;
    void Bind() override;
    QString LocalIP() const override;
    void SetRemoteHost(const QString &host) override { m_remoteHost = host; }
    void SetRemotePort(int port) override { m_remotePort = port; }
    void SendData(const QByteArray &data) override;
    QByteArray GetData() override;
    QString RemoteHostIP() const override;
    int RemotePort() const override;
    void CloseSck() override;

private:
    std::unique_ptr<Socket> ws;
    QString m_remoteHost;
    int m_remotePort = 0;
};
