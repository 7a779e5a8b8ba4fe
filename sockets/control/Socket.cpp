#include "Socket.h"

#include "EventLoopFactory.h"
#include "PropertyBag.h"
#include "SocketEventRelay.h"
#include "SocketMessageBox.h"

#include <QResizeEvent>

namespace {

constexpr double kTwipsPerInch = 1440.0;

} // namespace

Socket::Socket(QWidget *parent)
    : QWidget(parent), m_relay(std::make_unique<SocketEventRelay>(*this)),
      m_messageBox(std::make_unique<SocketMessageBox>(this)), cmSocket(std::make_unique<CSocketDriver>(m_relay.get()))
{
    // The control lives in a Qt program, whose loop is Qt's.
    qtbridge::UseQtEventLoop();
    cmSocket->SetMessageBox(m_messageBox.get());
    setObjectName(QStringLiteral("Socket"));
    setFixedSize(FixedPixelSize());
    // Nothing to see: the control exists for its socket only.
    setVisible(false);
}

Socket::~Socket() = default;

int32_t Socket::RemotePort() const { return cmSocket->RemotePort(); }
void Socket::SetRemotePort(int32_t lngPort) { cmSocket->SetRemotePort(lngPort); }
QString Socket::RemoteHost() const { return QString::fromStdString(cmSocket->RemoteHost()); }
void Socket::SetRemoteHost(const QString &strHost) { cmSocket->SetRemoteHost(strHost.toStdString()); }
QString Socket::RemoteHostIP() const { return QString::fromStdString(cmSocket->RemoteHostIP()); }
int32_t Socket::LocalPort() const { return cmSocket->LocalPort(); }
void Socket::SetLocalPort(int32_t lngPort) { cmSocket->SetLocalPort(lngPort); }
int32_t Socket::State() const { return cmSocket->State(); }
QString Socket::LocalHostName() const { return QString::fromStdString(cmSocket->LocalHostName()); }
QString Socket::LocalIP() const { return QString::fromStdString(cmSocket->LocalIP()); }
int32_t Socket::BytesReceived() const { return cmSocket->BytesReceived(); }
int32_t Socket::SocketHandle() const { return cmSocket->SocketHandle(); }
QString Socket::Tag() const { return QString::fromStdString(cmSocket->Tag()); }
void Socket::SetTag(const QString &strTag) { cmSocket->SetTag(strTag.toStdString()); }
int32_t Socket::Protocol() const { return cmSocket->Protocol(); }
void Socket::SetProtocol(int32_t enmProtocol) { cmSocket->SetProtocol(enmProtocol); }

void Socket::Accept(int32_t &requestID) { cmSocket->Accept(requestID); }
void Socket::Listen() { cmSocket->Listen(); }
void Socket::Bind(const std::optional<DataValue> &LocalPort, const std::optional<DataValue> &LocalIP)
{
    cmSocket->Bind(LocalPort, LocalIP);
}
void Socket::CloseSck() { cmSocket->CloseSck(); }
void Socket::GetData(DataValue &data, const std::optional<DataValue> &varType, const std::optional<DataValue> &maxLen)
{
    cmSocket->GetData(data, varType, maxLen);
}
void Socket::Connect(const std::optional<DataValue> &RemoteHost, const std::optional<DataValue> &RemotePort)
{
    cmSocket->Connect(RemoteHost, RemotePort);
}
void Socket::SendData(const DataValue &data) { cmSocket->SendData(data); }
void Socket::PeekData(DataValue &data, const std::optional<DataValue> &varType, const std::optional<DataValue> &maxLen)
{
    cmSocket->PeekData(data, varType, maxLen);
}

void Socket::ShutdownSend() { cmSocket->ShutdownSend(); }
int64_t Socket::BytesToSend() const { return cmSocket->BytesToSend(); }
int32_t Socket::ReceiveBufferLimit() const { return cmSocket->ReceiveBufferLimit(); }
void Socket::SetReceiveBufferLimit(int32_t bytes) { cmSocket->SetReceiveBufferLimit(bytes); }

void Socket::ReadProperties(const PropertyBag &store)
{
    SetLocalPort(store.ReadProperty(QStringLiteral("LocalPort"), 0).toInt());
    SetProtocol(store.ReadProperty(QStringLiteral("Protocol"), 0).toInt());
    SetRemoteHost(store.ReadProperty(QStringLiteral("RemoteHost"), QString()).toString());
    SetRemotePort(store.ReadProperty(QStringLiteral("RemotePort"), 0).toInt());
    SetTag(store.ReadProperty(QStringLiteral("Tag"), QString()).toString());
}

void Socket::WriteProperties(PropertyBag &store) const
{
    store.WriteProperty(QStringLiteral("LocalPort"), LocalPort(), 0);
    store.WriteProperty(QStringLiteral("Protocol"), Protocol(), 0);
    store.WriteProperty(QStringLiteral("RemoteHost"), RemoteHost(), QString());
    store.WriteProperty(QStringLiteral("RemotePort"), RemotePort(), 0);
    store.WriteProperty(QStringLiteral("Tag"), Tag(), QString());
}

// Whatever size the container gives, the control takes its own back.
void Socket::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize fixed = FixedPixelSize();
    if (event->size() != fixed)
        setFixedSize(fixed);
}

QSize Socket::FixedPixelSize() const
{
    const int side = qRound(kSizeTwips * logicalDpiX() / kTwipsPerInch);
    return {side, side};
}
