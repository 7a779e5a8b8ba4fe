/*
 * Stands in for the saver's socket in tests: SendData records each datagram with the host and port
 * set before it, and Deliver stages one datagram that the next GetData returns with its sender.
 * Public fields count calls and steer Bind's failure and the local address.
 */
#pragma once

#include "SaverSocket.h"

#include <QHash>
#include <QList>

// A socket that records what the saver sends and lets the test hand it datagrams.
// Host names resolve through the names table; a name missing from it does not resolve.
class FakeSocket : public SaverSocket {
public:
    struct Datagram {
        QString host;
        int port;
        QByteArray data;
    };

    void SetProtocol(int p) override { protocol = p; }
    void Bind() override
    {
        // Counted before the check, so a failing Bind is counted too.
        ++binds;
        if (failBind)
            throw Failure{bindError, QStringLiteral("Address already in use.")};
    }
    QString LocalIP() const override { return localIp; }
    void SetRemoteHost(const QString &host) override { m_host = host; }
    void SetRemotePort(int port) override { m_port = port; }
    void SendData(const QByteArray &data) override
    {
        sent.append({m_host, m_port, data});
        const QString address = names.value(m_host, m_host);
        // Sent fires only when the resolved text starts with a digit: a mapped name or a literal
        // address, never an unmapped name or an empty host.
        if (!address.isEmpty() && address[0].isDigit())
            emit SaverSocket::Sent(address);
    }
    QByteArray GetData() override
    {
        ++reads;
        m_fromHost = m_pendingHost;
        m_fromPort = m_pendingPort;
        // A second read without a new Deliver returns empty bytes and keeps the last sender.
        return std::exchange(m_pending, QByteArray());
    }
    QString RemoteHostIP() const override { return m_fromHost; }
    int RemotePort() const override { return m_fromPort; }
    void CloseSck() override { ++closes; }

    // A datagram arrives from address:port.
    void Deliver(const QByteArray &datagram, const QString &address, int port = 25002)
    {
        // A second Deliver before a read replaces this one.
        m_pending = datagram;
        m_pendingHost = address;
        m_pendingPort = port;
        emit DataArrival(static_cast<int>(datagram.size()));
    }

    int protocol = 0;
    int binds = 0;
    int closes = 0;
    int reads = 0;
    bool failBind = false;
    int bindError = 10048;
    QString localIp = QStringLiteral("10.17.32.99");
    QHash<QString, QString> names;
    QList<Datagram> sent;

private:
    QString m_host;
    int m_port = 0;
    QByteArray m_pending;
    QString m_pendingHost;
    int m_pendingPort = 0;
    QString m_fromHost;
    int m_fromPort = 0;
};
