#include "UdpSaverSocket.h"

#include "MachineAddress.h"
#include "SocketErrors.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QtEndian>

namespace {

// The Windows Sockets numbers the saver's texts and handlers know.
int WinsockNumber(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::AddressInUseError: return sockerr::AddressInUse;
    case QAbstractSocket::SocketAccessError: return sockerr::AccessDenied;
    case QAbstractSocket::SocketAddressNotAvailableError: return sockerr::AddressNotAvailable;
    case QAbstractSocket::DatagramTooLargeError: return sockerr::MessageTooLong;
    case QAbstractSocket::NetworkError: return sockerr::NetworkUnreachable;
    case QAbstractSocket::SocketResourceError: return sockerr::NoBufferSpace;
    case QAbstractSocket::HostNotFoundError: return sockerr::HostNotFound;
    case QAbstractSocket::UnsupportedSocketOperationError: return sockerr::AddressFamilyNotSupported;
    default: return sockerr::InvalidArgument;
    }
}

std::string DottedIPv4(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok); // also unwraps ::ffff:a.b.c.d
    return (ok ? QHostAddress(v4).toString() : address.toString()).toStdString();
}

} // namespace

UdpSaverSocket::UdpSaverSocket(QObject *parent) : QObject(parent)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &UdpSaverSocket::OnReadyRead);
    connect(&m_socket, &QUdpSocket::errorOccurred, this, &UdpSaverSocket::OnSocketError);
}

void UdpSaverSocket::Bind()
{
    if (m_protocol != kProtocolUdp)
        throw Failure{sockerr::ProtocolNotSupported, sockerr::Text(sockerr::ProtocolNotSupported)};
    if (!m_socket.bind(QHostAddress::AnyIPv4, 0))
        throw Failure{WinsockNumber(m_socket.error()), m_socket.errorString().toStdString()};
}

std::optional<std::string> UdpSaverSocket::MachineAddress() const
{
    // The same choice as nivalis's socket library makes, so that both programs guess the
    // same provider on one machine.
    uint32_t address = 0;
    if (machineaddress::Find(&address) != 0)
        return std::nullopt;
    return QHostAddress(qFromBigEndian(address)).toString().toStdString();
}

void UdpSaverSocket::SendTo(const std::string &host, int port, const std::string &bytes)
{
    // A poll still waiting for its name when the next one goes out is dropped: by then
    // it counts as unanswered.
    CancelLookup();
    const QByteArray data = QByteArray::fromStdString(bytes);
    const quint16 remotePort = static_cast<quint16>(port);
    const QString name = QString::fromStdString(host);
    const QHostAddress literal(name);
    if (literal.protocol() == QAbstractSocket::IPv4Protocol) {
        SendToAddress(literal, remotePort, data);
        return;
    }
    // A name is looked up in the background so that a slow resolver never freezes the
    // screen; an unknown name loses the datagram silently, as a failed send does.
    m_lookupId = QHostInfo::lookupHost(name, this, [this, remotePort, data](const QHostInfo &info) {
        m_lookupId = -1;
        for (const QHostAddress &address : info.addresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                try {
                    SendToAddress(address, remotePort, data);
                } catch (const Failure &) {
                }
                return;
            }
        }
    });
}

void UdpSaverSocket::CancelLookup()
{
    if (m_lookupId == -1)
        return;
    QHostInfo::abortHostLookup(m_lookupId);
    m_lookupId = -1;
}

void UdpSaverSocket::CloseSck()
{
    CancelLookup();
    m_socket.close();
}

void UdpSaverSocket::SendToAddress(const QHostAddress &address, quint16 port, const QByteArray &data)
{
    if (m_socket.writeDatagram(data, address, port) < 0)
        throw Failure{WinsockNumber(m_socket.error()), m_socket.errorString().toStdString()};
    RaiseSent(DottedIPv4(address));
}

std::string UdpSaverSocket::GetData()
{
    if (!m_socket.hasPendingDatagrams())
        return {};
    const QNetworkDatagram datagram = m_socket.receiveDatagram();
    m_fetched = true;
    m_senderAddress = DottedIPv4(datagram.senderAddress());
    m_senderPort = datagram.senderPort();
    return datagram.data().toStdString();
}

void UdpSaverSocket::OnReadyRead()
{
    while (m_socket.hasPendingDatagrams()) {
        m_fetched = false;
        RaiseDataArrival(static_cast<int>(m_socket.pendingDatagramSize()));
        if (!m_fetched)
            m_socket.readDatagram(nullptr, 0);
    }
}

void UdpSaverSocket::OnSocketError(QAbstractSocket::SocketError error)
{
    // There is no box of the control's own to suppress here; the flag is still offered
    // because the saver's handler is written against controls that have one.
    bool cancelDisplay = false;
    RaiseError(WinsockNumber(error), m_socket.errorString().toStdString(), &cancelDisplay);
}
