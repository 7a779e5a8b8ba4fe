#include "ControlSaverSocket.h"
#include "SocketErrors.h"

#include "ErrorTexts.h"
#include "Socket.h"
#include "SocketError.h"
#include "SocketLayer.h"

namespace {

SaverSocket::Failure ToFailure(const SocketError &error) { return {error.Number, error.Description}; }

} // namespace

ControlSaverSocket::ControlSaverSocket(QObject *parent) : QObject(parent), ws(std::make_unique<Socket>())
{
    connect(ws.get(), &Socket::DataArrival, this, [this](int32_t bytesTotal) { RaiseDataArrival(bytesTotal); });
    connect(ws.get(), &Socket::Error, this,
            [this](int16_t number, QString &description, int32_t, const QString &, const QString &, int32_t,
                   bool &cancelDisplay) {
                bool cancel = cancelDisplay;
                RaiseError(number, description.toStdString(), &cancel);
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

std::string ControlSaverSocket::LocalIP() const
{
    // When the system cannot list its interfaces (out of descriptors), the answer is
    // the one of a machine without a network, as in nivalisx.
    try {
        return ws->LocalIP().toStdString();
    } catch (const SocketError &) {
        return "127.0.0.1";
    }
}

void ControlSaverSocket::SendData(const std::string &bytes)
{
    const QByteArray data = QByteArray::fromStdString(bytes);
    if (m_remoteHost.isEmpty())
        throw Failure{sockerr::AddressFamilyNotSupported, "Address family not supported by protocol family."};
    // A poll still waiting for its name when the next one goes out is dropped: by then
    // it counts as unanswered.
    m_lookup.Cancel();
    const std::string host = m_remoteHost.toStdString();
    if (const uint32_t dotted = socklayer::InetAddr(host); dotted != socklayer::kInaddrNone) {
        SendTo(dotted, m_remotePort, data);
        return;
    }
    // A name that does not resolve loses the datagram silently, as a failed send does.
    const int port = m_remotePort;
    const int32_t error = m_lookup.Start(host, [this, port, data](int32_t failure, uint32_t address) {
        if (failure != 0)
            return;
        try {
            SendTo(address, port, data);
        } catch (const Failure &) {
        }
    });
    if (error != 0)
        throw Failure{error, modSocketDriver::GetErrorDescription(error)};
}

void ControlSaverSocket::SendTo(uint32_t address, int port, const QByteArray &data)
{
    const QString dotted = QString::fromStdString(socklayer::InetNtoa(address));
    try {
        ws->SetRemoteHost(dotted);
        ws->SetRemotePort(port);
        ws->SendData(DataValue::FromString(data.toStdString()));
    } catch (const SocketError &error) {
        throw ToFailure(error);
    }
    RaiseSent(dotted.toStdString());
}

std::string ControlSaverSocket::GetData()
{
    DataValue data = DataValue::FromBytes({});
    try {
        ws->GetData(data);
    } catch (const SocketError &) {
        // A cut-off datagram still hands over what arrived; the caller checks its size.
    }
    const DataValue::Bytes &bytes = data.BytesValue();
    return std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

std::string ControlSaverSocket::RemoteHostIP() const { return ws->RemoteHostIP().toStdString(); }

int ControlSaverSocket::RemotePort() const { return ws->RemotePort(); }

void ControlSaverSocket::CloseSck()
{
    m_lookup.Cancel();
    try {
        ws->CloseSck();
    } catch (const SocketError &) {
    }
}
