#include "ControlSaverSocket.h"

#include "Socket.h"
#include "SocketError.h"
#include "posix/posixsock.h"

namespace {

SaverSocket::Failure ToFailure(const SocketError &error)
{
    return {error.Number, QString::fromStdString(error.Description)};
}

} // namespace

ControlSaverSocket::ControlSaverSocket(QObject *parent)
    : SaverSocket(parent), ws(std::make_unique<Socket>())
{
    connect(ws.get(), &Socket::DataArrival, this, [this](int32_t bytesTotal) { emit DataArrival(bytesTotal); });
    connect(ws.get(), &Socket::Error, this,
            [this](int16_t number, QString &description, int32_t, const QString &, const QString &, int32_t,
                   bool &cancelDisplay) {
                bool cancel = cancelDisplay;
                emit Error(number, description, &cancel);
                cancelDisplay = cancel;
            });
}

ControlSaverSocket::~ControlSaverSocket() = default;

void ControlSaverSocket::SetProtocol(int protocol)
{
    try {
        ws->SetProtocol(protocol);
    } catch (const SocketError &error) {
        throw ToFailure(error);
    }
}

void ControlSaverSocket::Bind()
{
    try {
        ws->Bind();
    } catch (const SocketError &error) {
        throw ToFailure(error);
    }
}

QString ControlSaverSocket::LocalIP() const
{
    // The host's own name may not resolve (a machine without an entry for itself); the
    // row guess then simply falls back to its default.
    try {
        return ws->LocalIP();
    } catch (const SocketError &) {
        return {};
    }
}

void ControlSaverSocket::SendData(const QByteArray &data)
{
    if (m_remoteHost.isEmpty())
        throw Failure{10047, QStringLiteral("Address family not supported by protocol family.")};
    // Dotted addresses come back as they are, without a look-up.
    uint32_t address = 0;
    if (const int32_t error = posixsock::GetHostByName(m_remoteHost.toStdString(), &address); error != 0)
        throw Failure{error, QStringLiteral("The host name %1 does not resolve.").arg(m_remoteHost)};
    const QString dotted = QString::fromStdString(posixsock::InetNtoa(address));
    try {
        ws->SetRemoteHost(dotted);
        ws->SetRemotePort(m_remotePort);
        ws->SendData(DataValue::FromString(data.toStdString()));
    } catch (const SocketError &error) {
        throw ToFailure(error);
    }
    emit Sent(dotted);
}

QByteArray ControlSaverSocket::GetData()
{
    DataValue data = DataValue::FromBytes({});
    try {
        ws->GetData(data);
    } catch (const SocketError &) {
        // A cut-off datagram still hands over what arrived; the caller checks its size.
    }
    const DataValue::Bytes &bytes = data.bytesValue();
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

QString ControlSaverSocket::RemoteHostIP() const
{
    return ws->RemoteHostIP();
}

int ControlSaverSocket::RemotePort() const
{
    return ws->RemotePort();
}

void ControlSaverSocket::CloseSck()
{
    try {
        ws->CloseSck();
    } catch (const SocketError &) {
    }
}
