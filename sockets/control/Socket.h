#pragma once

#include "CSocketDriver.h"
#include "DataValue.h"
#include "SocketError.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class PropertyBag;
class SocketEventRelay;
class SocketMessageBox;

// The Socket control (Nivalis.Socket): one asynchronous socket for a window, with
// the members and events of the stock socket control. It owns one CSocketDriver,
// forwards every property and method to it unchanged (errors included) and raises
// each of its events again as a signal. It keeps a fixed size, draws nothing and
// stays hidden.
//
// The events are signals of the same names, except CloseSckEvent and ConnectEvent:
// CloseSck and Connect are already the names of the methods. Connect handlers
// directly (the default for objects on the UI thread): Error's Description and
// CancelDisplay are references that the socket reads back when the signal returns.
class Socket : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "Nivalis.Socket")
    Q_CLASSINFO("RemotePort", "Returns/Sets the port to be connected to on the remote computer")
    Q_CLASSINFO("RemoteHost", "Returns/Sets the name used to identify the remote computer")
    Q_CLASSINFO("RemoteHostIP", "Returns the remote host IP address")
    Q_CLASSINFO("LocalPort", "Returns/Sets the port used on the local computer")
    Q_CLASSINFO("State", "Returns the state of the socket connection")
    Q_CLASSINFO("LocalHostName", "Returns the local machine name")
    Q_CLASSINFO("LocalIP", "Returns the local machine IP address")
    Q_CLASSINFO("BytesReceived", "Returns the number of bytes received on this connection")
    Q_CLASSINFO("SocketHandle", "Returns the socket handle")
    Q_CLASSINFO("Tag", "Returns or sets an expression that stores any extra data needed for your program")
    Q_CLASSINFO("Protocol", "Returns/Sets the socket protocol")
    Q_CLASSINFO("Accept", "Accept an incoming connection request")
    Q_CLASSINFO("Bind", "Binds socket to specific port and adapter")
    Q_CLASSINFO("CloseSck", "Close current connection")
    Q_CLASSINFO("Connect", "Connect to the remote computer")
    Q_CLASSINFO("PeekData", "Look at incoming data without removing it from the buffer")
    Q_CLASSINFO("ConnectionRequest", "Occurs when a remote client is attempting to connect")
    Q_CLASSINFO("DataArrival", "Occurs when data has been received from the remote computer")
    Q_CLASSINFO("Error", "Error occurred")
    Q_CLASSINFO("SendComplete", "Occurs after a send operation has completed")
    Q_CLASSINFO("SendProgress", "Occurs during process of sending data")

public:
    // The control's extent in twips (1/1440 inch), whatever its container asks for.
    static constexpr int kSizeTwips = 420;

    explicit Socket(QWidget *parent = nullptr);
    ~Socket() override;

    int32_t RemotePort() const;
    void SetRemotePort(int32_t lngPort);
    QString RemoteHost() const;
    void SetRemoteHost(const QString &strHost);
    QString RemoteHostIP() const;
    int32_t LocalPort() const;
    void SetLocalPort(int32_t lngPort);
    int32_t State() const;
    QString LocalHostName() const;
    QString LocalIP() const;
    int32_t BytesReceived() const;
    int32_t SocketHandle() const;
    QString Tag() const;
    void SetTag(const QString &strTag);
    int32_t Protocol() const;
    void SetProtocol(int32_t enmProtocol);

    void Accept(int32_t &requestID);
    void Listen();
    void Bind(const std::optional<DataValue> &LocalPort = std::nullopt,
              const std::optional<DataValue> &LocalIP = std::nullopt);
    void CloseSck();
    void GetData(DataValue &data, const std::optional<DataValue> &varType = std::nullopt,
                 const std::optional<DataValue> &maxLen = std::nullopt);
    void Connect(const std::optional<DataValue> &RemoteHost = std::nullopt,
                 const std::optional<DataValue> &RemotePort = std::nullopt);
    void SendData(const DataValue &data);
    void PeekData(DataValue &data, const std::optional<DataValue> &varType = std::nullopt,
                  const std::optional<DataValue> &maxLen = std::nullopt);

    // Beyond the stock control's members, forwarded like the others (CSocketDriver
    // tells what they do): a TCP half-close, the bytes still queued for sending, and
    // how much the socket receives ahead of its listener's fetching.
    void ShutdownSend();
    int64_t BytesToSend() const;
    int32_t ReceiveBufferLimit() const;
    void SetReceiveBufferLimit(int32_t bytes);

    // Design-time properties kept with the containing form; values the socket
    // refuses throw out of ReadProperties.
    void ReadProperties(const PropertyBag &store);
    void WriteProperties(PropertyBag &store) const;

signals:
    void CloseSckEvent();
    void ConnectEvent();
    void ConnectionRequest(int32_t requestID);
    void DataArrival(int32_t bytesTotal);
    void Error(int16_t Number, QString &Description, int32_t sCode, const QString &Source, const QString &HelpFile,
               int32_t HelpContext, bool &CancelDisplay);
    void SendComplete();
    void SendProgress(int32_t bytesSent, int32_t bytesRemaining);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QSize FixedPixelSize() const;

    // Declared before cmSocket so that the socket, destroyed first, never raises an
    // event through a relay or shows a box that is already gone.
    std::unique_ptr<SocketEventRelay> m_relay;
    std::unique_ptr<SocketMessageBox> m_messageBox;
    std::unique_ptr<CSocketDriver> cmSocket;
};
