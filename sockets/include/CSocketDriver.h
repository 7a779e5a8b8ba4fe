#pragma once

#include "CSocketDriverByteQueue.h"
#include "CSocketDriverEvents.h"
#include "CSocketDriverMessageBox.h"
#include "CSocketDriverSendQueue.h"
#include "DataValue.h"
#include "ISocketOwner.h"
#include "SocketError.h"
#include "SocketLayer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One asynchronous IPv4 socket, TCP or UDP, with the members and events of the
// stock socket control, so that the same caller code drives either. The socket is
// non-blocking: every call finishes at once or starts something whose completion
// arrives later through WndProc, from the dispatcher in modSocketDriver. Everything
// runs on the UI thread.
//
// Failures reach the caller in two ways: a call that cannot do its work throws
// SocketError; a failure that nobody waits for (a readiness event with an error, a
// failed send, a failed look-up) raises the Error event and moves State to 9.
class CSocketDriver final : public ISocketOwner {
public:
    static constexpr int32_t kStateClosed = 0;
    static constexpr int32_t kStateOpen = 1;
    static constexpr int32_t kStateListening = 2;
    static constexpr int32_t kStateConnectionPending = 3;
    static constexpr int32_t kStateResolvingHost = 4;
    static constexpr int32_t kStateHostResolved = 5;
    static constexpr int32_t kStateConnecting = 6;
    static constexpr int32_t kStateConnected = 7;
    static constexpr int32_t kStateClosing = 8;
    static constexpr int32_t kStateError = 9;

    static constexpr int32_t kProtocolTcp = 0;
    static constexpr int32_t kProtocolUdp = 1;

    // Starts the socket library for the first live object; a failed start throws.
    explicit CSocketDriver(CSocketDriverEvents *listener = nullptr);
    ~CSocketDriver() override;
    CSocketDriver(const CSocketDriver &) = delete;
    CSocketDriver &operator=(const CSocketDriver &) = delete;

    void SetListener(CSocketDriverEvents *listener) { m_listener = listener; }
    // The box an Error event shows when its listener sets CancelDisplay false. Without
    // one the text goes to standard error, so the request is never silently lost.
    void SetMessageBox(CSocketDriverMessageBox *box) { m_messageBox = box; }

    // Properties. A refused write throws and leaves the value as it was; the state
    // test comes before the range test.
    int32_t RemotePort() const { return m_remotePort; }
    void SetRemotePort(int32_t lngPort);
    const std::string &RemoteHost() const { return m_remoteHost; }
    void SetRemoteHost(const std::string &strHost);
    const std::string &RemoteHostIP() const { return m_remoteHostIp; }
    int32_t LocalPort() const;
    void SetLocalPort(int32_t lngPort);
    std::string LocalIP() const;
    std::string LocalHostName() const;
    int32_t Protocol() const { return m_protocol; }
    void SetProtocol(int32_t enmProtocol);
    int32_t State() const { return m_state; }
    int32_t SocketHandle() const { return m_socketHandle; }
    int32_t BytesReceived() const;
    const std::string &Tag() const { return m_tag; }
    void SetTag(const std::string &strTag) { m_tag = strTag; }

    // Methods.
    void Bind(const std::optional<DataValue> &LocalPort = std::nullopt,
              const std::optional<DataValue> &LocalIP = std::nullopt);
    void SendData(const DataValue &data);
    void GetData(DataValue &data, const std::optional<DataValue> &varType = std::nullopt,
                 const std::optional<DataValue> &maxLen = std::nullopt);
    void PeekData(DataValue &data, const std::optional<DataValue> &varType = std::nullopt,
                  const std::optional<DataValue> &maxLen = std::nullopt);
    void Connect(const std::optional<DataValue> &RemoteHost = std::nullopt,
                 const std::optional<DataValue> &RemotePort = std::nullopt);
    void Listen();
    void Accept(int32_t &requestID);
    void CloseSck();

    // Beyond the stock control's members. They raise no event of their own.
    //
    // Ends the sending side of a TCP connection (a half-close) once every byte queued
    // for sending has gone out: the peer then reads the end of the stream, and this
    // side goes on receiving until the peer closes. SendData afterwards raises 10058.
    void ShutdownSend();
    // Bytes handed to SendData that the socket has not taken yet.
    int64_t BytesToSend() const { return static_cast<int64_t>(m_sendBuffer.size()); }
    // While ReceiveBuffer holds this many bytes or more, nothing more is received:
    // the peer is held back by the connection's own flow control until the listener
    // fetches. At least 1; kDefaultReceiveBufferLimit at first.
    static constexpr int32_t kDefaultReceiveBufferLimit = 4 << 20;
    int32_t ReceiveBufferLimit() const { return m_receiveBufferLimit; }
    void SetReceiveBufferLimit(int32_t bytes);

    // The dispatcher's entry: LookupDoneMessage completes a look-up, SocketEventMessage
    // is a readiness event.
    int32_t WndProc(int32_t hwnd, uint32_t uMsg, int32_t wParam, int32_t lParam) override;

    bool IsAcceptHolder() const { return m_acceptHolder; }

private:
    struct HostAddress {
        uint32_t address = 0;
        std::string text;
        int32_t error = 0;
    };

    bool IsTcp() const { return m_protocol == kProtocolTcp; }
    // What the dispatcher calls to make the holder of an incoming connection.
    static std::shared_ptr<ISocketOwner> MakeAcceptHolder(int32_t socketHandle);

    // Object life and the socket handle.
    bool SocketExists();
    void ProcessOptions();
    void DestroySocket();
    void PostSocket(int32_t event, int32_t error);
    void FlushSendBuffer();
    // The Error event for a failure nobody waits for; it moves State to 9 unless
    // the object goes on working after it (a listener short of descriptors).
    void ReportError(int32_t code, const std::string &source, bool enterErrorState = true);

    // Addresses.
    static std::string GetLocalHostName();
    static std::string GetLocalIP();
    static HostAddress GetHostAddress(const std::string &host);
    static bool GetPeerInfo(int32_t handle, int32_t &port, std::string &addressText, std::string &hostText);
    static int32_t GetBoundPort(int32_t handle);
    int32_t PendingBytes() const;
    bool HeldDatagramWaiting() const { return m_held && !m_held->taken; }

    // Datagram path and data transfer.
    bool BindInternal(const std::optional<DataValue> &port = std::nullopt,
                      const std::optional<DataValue> &address = std::nullopt);
    void SendBufferedDataUDP(std::span<const uint8_t> bytes);
    void OnDatagramArrival();
    void ReleaseHeldDatagram();
    void DiscardDatagram();
    void Fetch(DataValue &data, bool peek, const std::optional<DataValue> &varType,
               const std::optional<DataValue> &maxLen, const char *source);
    int32_t RecvData(DataValue &data, bool peek, const std::optional<DataValue> &varType,
                     const std::optional<int32_t> &maxLen);
    DataValue::Bytes FetchData(size_t count, bool peek, int32_t &error);

    // Stream path.
    uint32_t ResolveIfHostname(const std::string &host, int32_t purpose);
    bool AllocateLookupBuffer();
    void FreeLookupBuffer();
    void PostResolution(int32_t lookupHandle, int32_t error);
    void CancelPendingLookups();
    void ConnectToIP(uint32_t address, int32_t error);
    void OnConnected();
    void OnConnectionOffer();
    void AcceptFromHolder(int32_t requestID);
    void OnStreamReadable();
    int32_t RecvDataToBuffer(int32_t wanted);
    int32_t NextReceiveSize() const;
    void ResumeReceiving();
    void SendBufferedData();
    void SendStreamDirect(const DataValue &value, std::span<const uint8_t> bytes);
    void ShutdownWhenSent();
    int32_t StreamFailureCause(int32_t error) const;
    // A byte count as the 32-bit numbers of the events and properties carry it:
    // never negative, at most 2^31 - 1.
    static int32_t Count(size_t bytes);
    static int32_t Count(int64_t bytes);

    int32_t m_socketHandle = -1;
    int32_t m_state = kStateClosed;
    std::string m_tag;
    std::string m_remoteHost;
    int32_t m_remotePort = 0;
    std::string m_remoteHostIp;
    int32_t m_localPort = 0;
    int32_t m_boundPort = 0;
    std::string m_localIp;
    int32_t m_protocol = kProtocolTcp;
    std::unique_ptr<uint8_t[]> m_lookupBuffer;
    int32_t m_sendChunkSize = 0;
    int32_t m_receiveChunkSize = 0;
    CSocketDriverSendQueue m_sendBuffer;
    CSocketDriverByteQueue m_receiveBuffer;
    bool m_acceptHolder = false;
    // Set on the object the dispatcher makes to hold an incoming connection, the one
    // kind of object that may take a handle nobody offered.
    bool m_madeForOffer = false;
    std::map<int32_t, int32_t> m_pendingLookups;
    // A send loop is running: SendData from one of its events only queues, and the
    // loop sends it on its next turn instead of nesting another loop.
    bool m_sendLoopRunning = false;
    // ShutdownSend was asked for while bytes were queued, or has been done.
    bool m_shutdownWanted = false;
    bool m_sendShutDown = false;
    int32_t m_receiveBufferLimit = kDefaultReceiveBufferLimit;
    // An FD_READ was left unanswered because ReceiveBuffer was full; a fetch that
    // makes room asks for the next one.
    bool m_receivePaused = false;
    // Accepting fails for want of descriptors or memory; told once until an accept
    // succeeds again.
    bool m_acceptFailing = false;

    CSocketDriverEvents *m_listener = nullptr;
    CSocketDriverMessageBox *m_messageBox = nullptr;
    // The datagram an arrival took off the socket and offers to its DataArrival
    // handler. Taking it whole at once costs one receive instead of a size query and
    // a receive, and leaves the datagram queued behind it for its own event.
    struct HeldDatagram {
        int32_t size = 0;
        socklayer::SocketAddress sender;
        bool taken = false;
        // The next datagram's FD_READ was asked for again.
        bool released = false;
    };
    std::optional<HeldDatagram> m_held;
    std::vector<uint8_t> m_datagramBuffer;
    // Dotted text of the last sender, so that a run of datagrams from one peer does
    // not format the same address again for each.
    uint32_t m_senderAddress = 0;
    std::string m_senderText = "0.0.0.0";
};
