/*
 * Wraps one platform socket handle in an object with a state (closed, open, listening, connecting,
 * connected, closing, error) and reports its failures to an optional listener. SocketExists
 * creates the handle, reads its buffer sizes and registers the object with the modSocketDriver
 * dispatcher. The dispatcher then delivers messages through WndProc, which routes name-lookup
 * results to PostResolution and socket events to PostSocket. PostSocket picks the handler by event
 * and current state. CloseSck undoes SocketExists and resets the per-connection fields. Property
 * setters throw SocketError when the state forbids the change or a port is out of range.
 */
#include "CSocketDriver.h"
#include "SocketErrors.h"

#include "CSocketDriverTexts.h"
#include "modSocketDriver.h"
#include "SocketLayer.h"

#include <cstdio>

using namespace CSocketDriverTexts;

// Factory the dispatcher calls for an incoming connection: a default-constructed object, marked
// m_madeForOffer, whose Accept gets the offered handle as its request ID.
std::shared_ptr<ISocketOwner> CSocketDriver::MakeAcceptHolder(int32_t socketHandle)
{
    auto holder = std::make_shared<CSocketDriver>();
    holder->m_madeForOffer = true;
    int32_t requestID = socketHandle;
    holder->Accept(requestID);
    return holder;
}

CSocketDriver::CSocketDriver(CSocketDriverEvents *listener) : m_listener(listener)
{
    // The dispatcher makes the holders of incoming connections but knows only
    // ISocketOwner, so the first object tells it how to make one of ours. Once
    // only: a holder is itself made while the dispatcher runs that factory.
    static const bool factoryInstalled = [] {
        modSocketDriver::SetAcceptHolderFactory(&CSocketDriver::MakeAcceptHolder);
        return true;
    }();
    (void)factoryInstalled;
    // Every object calls this once here and calls FinalizeProcesses once in its destructor, so the
    // two calls stay paired.
    modSocketDriver::InitiateProcesses();
}

// A destructor cannot pass a failure on, so a close that fails here is swallowed; the
// handle is unregistered all the same, because the dispatcher must never call an
// object that is gone.
CSocketDriver::~CSocketDriver()
{
    try {
        CancelPendingLookups();
    } catch (...) {
    }
    // While m_acceptHolder is set, the handle is left open here.
    if (!m_acceptHolder && m_socketHandle != -1) {
        try {
            DestroySocket();
        } catch (...) {
            modSocketDriver::UnregisterSocket(m_socketHandle);
        }
    }
    try {
        modSocketDriver::FinalizeProcesses();
    } catch (...) {
    }
}

// Properties ------------------------------------------------------------------------

void CSocketDriver::SetRemotePort(int32_t lngPort)
{
    // A UDP object may change its remote port in any state; a TCP one only while closed. Both 0
    // and 65535 are accepted.
    if (IsTcp() && m_state != kStateClosed)
        throw SocketError(kInvalidOperation, "CSocketDriver.RemotePort", kInvalidOperationText);
    if (lngPort < 0 || lngPort > 65535)
        throw SocketError(kBadArgument, "CSocketDriver.RemotePort", kOutOfRangeText);
    m_remotePort = lngPort;
}

void CSocketDriver::SetRemoteHost(const std::string &strHost)
{
    if (IsTcp() && m_state != kStateClosed)
        throw SocketError(kInvalidOperation, "CSocketDriver.RemoteHost", kInvalidOperationText);
    m_remoteHost = strHost;
}

// Gives the port actually bound once it is known, otherwise the requested one. A request for 0
// that was bound to 50123 reads 50123, and after CloseSck clears m_boundPort it reads 0 again.
int32_t CSocketDriver::LocalPort() const { return m_boundPort != 0 ? m_boundPort : m_localPort; }

void CSocketDriver::SetLocalPort(int32_t lngPort)
{
    if (m_state != kStateClosed)
        throw SocketError(kInvalidOperation, "CSocketDriver.LocalPort", kInvalidOperationText);
    if (lngPort < 0 || lngPort > 65535)
        throw SocketError(kBadArgument, "CSocketDriver.LocalPort", kOutOfRangeText);
    m_localPort = lngPort;
}

std::string CSocketDriver::LocalIP() const
{
    // Open and Listening give the address stored for the bound socket; any other state asks the
    // machine, which can throw PlatformError.
    if (m_state == kStateOpen || m_state == kStateListening)
        return m_localIp;
    return GetLocalIP();
}

std::string CSocketDriver::LocalHostName() const { return GetLocalHostName(); }

void CSocketDriver::SetProtocol(int32_t enmProtocol)
{
    if (m_state != kStateClosed)
        throw SocketError(kInvalidOperation, "CSocketDriver.Protocol", kInvalidOperationText);
    m_protocol = enmProtocol;
}

// TCP counts bytes already read into the receive buffer; UDP counts the next datagram's size.
int32_t CSocketDriver::BytesReceived() const { return IsTcp() ? Count(m_receiveBuffer.size()) : PendingBytes(); }

// Socket life -------------------------------------------------------------------------

bool CSocketDriver::SocketExists()
{
    // An existing handle is kept and not registered again.
    if (m_socketHandle != -1)
        return true;
    const int32_t handle =
        socklayer::CreateSocket(IsTcp() ? socklayer::SocketKind::Stream : socklayer::SocketKind::Datagram);
    if (handle == socklayer::kInvalidSocket) {
        m_state = kStateError;
        ReportError(socklayer::LastError(), "CSocketDriver.SocketExists");
        return false;
    }
    m_socketHandle = handle;
    // ProcessOptions can throw PlatformError; the handle then stays in m_socketHandle without
    // being registered.
    ProcessOptions();
    return modSocketDriver::RegisterSocket(handle, this, true);
}

void CSocketDriver::ProcessOptions()
{
    using socklayer::SocketOption;
    auto query = [this](SocketOption option) {
        int32_t value = 0;
        if (socklayer::GetOption(m_socketHandle, option, &value) == socklayer::kSocketError)
            throw PlatformError(socklayer::LastError(), "CSocketDriver.ProcessOptions");
        return value;
    };
    // TCP chunks follow the socket's own buffer sizes; UDP uses the largest message for both, so
    // one datagram fits one chunk.
    if (IsTcp()) {
        m_receiveChunkSize = query(SocketOption::ReceiveBuffer);
        m_sendChunkSize = query(SocketOption::SendBuffer);
    } else {
        // Datagrams may go to broadcast addresses; a refusal changes nothing else.
        socklayer::SetOption(m_socketHandle, SocketOption::Broadcast, 1);
        const int32_t size = query(SocketOption::MaxMessageSize);
        m_receiveChunkSize = size;
        m_sendChunkSize = size;
    }
}

void CSocketDriver::DestroySocket()
{
    if (m_socketHandle == -1)
        return;
    // When the close fails, the handle stays set and registered, the state becomes Error and
    // PlatformError is thrown.
    if (socklayer::CloseSocket(m_socketHandle) == socklayer::kSocketError) {
        m_state = kStateError;
        throw PlatformError(socklayer::LastError(), "CSocketDriver.DestroySocket");
    }
    modSocketDriver::UnregisterSocket(m_socketHandle);
    m_socketHandle = -1;
    // Any held datagram goes with the handle.
    m_held.reset();
}

void CSocketDriver::CloseSck()
{
    // An object without a handle is left as it is, state included.
    if (m_socketHandle == -1)
        return;
    // If DestroySocket throws, the state is Error and none of the fields below are reset.
    m_state = kStateClosing;
    CancelPendingLookups();
    DestroySocket();
    m_boundPort = 0;
    m_remoteHostIp.clear();
    m_receiveBuffer.clear();
    m_sendBuffer.clear();
    m_sendChunkSize = 0;
    m_receiveChunkSize = 0;
    m_shutdownWanted = false;
    m_sendShutDown = false;
    m_receivePaused = false;
    m_acceptFailing = false;
    m_state = kStateClosed;
}

int32_t CSocketDriver::WndProc(int32_t /*hwnd*/, uint32_t uMsg, int32_t wParam, int32_t lParam)
{
    // For a lookup, wParam names the lookup and the high word of lParam carries its error. For a
    // socket event, the low word is the event and the high word is the error. Other messages are
    // ignored, and 0 is returned in every case.
    if (uMsg == modSocketDriver::LookupDoneMessage)
        PostResolution(wParam, modSocketDriver::HiWord(lParam));
    else if (uMsg == modSocketDriver::SocketEventMessage)
        PostSocket(modSocketDriver::LoWord(lParam), modSocketDriver::HiWord(lParam));
    return 0;
}

void CSocketDriver::PostSocket(int32_t event, int32_t error)
{
    // An event carrying an error goes only to ReportError; the event itself is not handled.
    if (error != 0) {
        ReportError(error, "CSocketDriver.PostSocket");
        return;
    }
    switch (event) {
    case socklayer::FD_READ:
        // A read counts only in the state that fits the protocol; in any other state the data
        // stays in the socket.
        if (IsTcp() && m_state == kStateConnected) {
            OnStreamReadable();
        } else if (!IsTcp() && m_state == kStateOpen) {
            OnDatagramArrival();
        }
        break;
    case socklayer::FD_WRITE:
        // After the peer's close (state 8) it may still read: a half-close ends only its
        // sending side. Bytes already queued for it go out, or they would be lost and the
        // send would never complete.
        if ((m_state == kStateConnected || m_state == kStateClosing) && !m_sendBuffer.empty())
            FlushSendBuffer();
        break;
    case socklayer::FD_ACCEPT:
        if (m_state == kStateListening)
            OnConnectionOffer();
        break;
    case socklayer::FD_CONNECT:
        if (m_state == kStateConnecting)
            OnConnected();
        break;
    case socklayer::FD_CLOSE:
        // Only the first close moves Connected to Closing and tells the listener; a repeated
        // FD_CLOSE finds Closing and does nothing.
        if (m_state == kStateConnected) {
            m_state = kStateClosing;
            if (m_listener)
                m_listener->CloseSck();
        }
        break;
    default: break;
    }
}

void CSocketDriver::FlushSendBuffer()
{
    if (IsTcp()) {
        SendBufferedData();
        return;
    }
    // UDP joins every queued piece into one buffer for a single send, so queued pieces of 3 and 5
    // bytes go out as one 8-byte datagram.
    std::vector<uint8_t> bytes;
    bytes.reserve(m_sendBuffer.size());
    while (!m_sendBuffer.empty()) {
        const auto piece = m_sendBuffer.front(0);
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        m_sendBuffer.consume(piece.size());
    }
    SendBufferedDataUDP(bytes);
}

void CSocketDriver::ReportError(int32_t code, const std::string &source, bool enterErrorState)
{
    if (enterErrorState)
        m_state = kStateError;
    // Starts true, so nothing is shown unless the listener sets it to false.
    bool cancelDisplay = true;
    std::string description = modSocketDriver::GetErrorDescription(code);
    if (m_listener)
        m_listener->Error(static_cast<int16_t>(code), description, 0, source, std::string(), 0, cancelDisplay);
    if (cancelDisplay)
        return;
    // The box shows the library's own text; a Description the listener rewrote is its
    // business, not what the platform said.
    const std::string text = modSocketDriver::GetErrorDescription(code);
    // Without a message box, the text goes to standard error as "source: text".
    if (m_messageBox)
        m_messageBox->Show(text, source);
    else
        std::fprintf(stderr, "%s: %s\n", source.c_str(), text.c_str());
}

// Addresses -----------------------------------------------------------------------------

std::string CSocketDriver::GetLocalHostName()
{
    std::string name;
    if (socklayer::GetHostName(&name) == socklayer::kSocketError)
        throw PlatformError(socklayer::LastError(), "CSocketDriver.GetLocalHostName");
    // Cuts the name at the first NUL, so a padded buffer yields just the name.
    return name.substr(0, name.find('\0'));
}

// The local machine's address as its LAN knows it. Windows answers with its LAN
// address when asked for the host's own name; Linux maps the name to 127.0.1.1 or
// 127.0.0.1, so the address comes from the interfaces and the default route instead.
std::string CSocketDriver::GetLocalIP()
{
    uint32_t address = 0;
    if (socklayer::GetMachineAddress(&address) == socklayer::kSocketError)
        throw PlatformError(socklayer::LastError(), "CSocketDriver.GetLocalIP");
    return socklayer::InetNtoa(address);
}

CSocketDriver::HostAddress CSocketDriver::GetHostAddress(const std::string &host)
{
    HostAddress result;
    // An empty host fails with AddressFamilyNotSupported without any lookup.
    if (host.empty()) {
        result.error = sockerr::AddressFamilyNotSupported;
        return result;
    }
    const uint32_t dotted = socklayer::InetAddr(host);
    if (dotted != socklayer::kInaddrNone) {
        result.address = dotted;
        // Text that parses as an address keeps the caller's form, so "10.1" stays "10.1", while a
        // looked-up name gets the dotted quad.
        result.text = host;
        return result;
    }
    uint32_t address = 0;
    const int32_t error = socklayer::GetHostByName(host, &address);
    if (error != 0) {
        result.error = error;
        return result;
    }
    result.address = address;
    result.text = socklayer::InetNtoa(address);
    return result;
}

bool CSocketDriver::GetPeerInfo(int32_t handle, int32_t &port, std::string &addressText, std::string &hostText)
{
    socklayer::SocketAddress peer;
    // On failure all three outputs are cleared and false is returned; on success only port and
    // addressText are filled.
    if (socklayer::GetPeerName(handle, &peer) == socklayer::kSocketError) {
        port = 0;
        addressText.clear();
        hostText.clear();
        return false;
    }
    port = peer.port;
    addressText = socklayer::InetNtoa(peer.address);
    return true;
}

int32_t CSocketDriver::GetBoundPort(int32_t handle)
{
    socklayer::SocketAddress local;
    // -1 marks failure, so it cannot be mistaken for port 0.
    if (socklayer::GetSockName(handle, &local) == socklayer::kSocketError)
        return -1;
    return local.port;
}

int32_t CSocketDriver::PendingBytes() const
{
    // A datagram this object already holds is reported instead of what is queued in the socket.
    if (HeldDatagramWaiting())
        return m_held->size;
    uint32_t count = 0;
    // No handle, or a failed query, reads as 0 bytes.
    if (m_socketHandle == -1 || socklayer::PendingBytes(m_socketHandle, &count) == socklayer::kSocketError)
        return 0;
    return static_cast<int32_t>(count);
}
