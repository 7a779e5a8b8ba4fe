// The stream path: connecting with name resolution, listening, the accept hand-over,
// buffered sending and receiving.
#include "CSocketDriver.h"
#include "SocketErrors.h"

#include "CSocketDriverTexts.h"
#include "modSocketDriver.h"
#include "SocketLayer.h"

#include <algorithm>
#include <new>
#include <utility>

using namespace CSocketDriverTexts;

namespace {

constexpr int32_t kTooManyFiles = sockerr::TooManyOpenFiles;
constexpr int32_t kWouldBlock = sockerr::WouldBlock;
constexpr int32_t kAddressNotAvailable = sockerr::AddressNotAvailable;
constexpr int32_t kNoBuffers = sockerr::NoBufferSpace;
constexpr int32_t kNoData = sockerr::NoData;
// What ResolveIfHostname gives when no address is available now. It is also the
// value of the dotted address 1.0.0.0, which therefore never starts a connect.
constexpr uint32_t kNoAddressYet = 1;
constexpr int32_t kConnectWhenResolved = 0;
constexpr int32_t kListenBacklog = 5;

} // namespace

void CSocketDriver::Connect(const std::optional<DataValue> &RemoteHost, const std::optional<DataValue> &RemotePort)
{
    if (m_state != kStateClosed)
        throw SocketError(kInvalidOperation, "CSocketDriver.Connect", kInvalidOperationText);
    if (RemoteHost)
        m_remoteHost = RemoteHost->ToText();
    if (RemotePort) {
        if (!RemotePort->IsNumeric())
            throw SocketError(kBadVariantType, "CSocketDriver.Connect", kBadVariantTypeText);
        const auto port = RemotePort->ToInt32Rounded();
        if (!port || *port < 1 || *port > 65535)
            throw SocketError(kBadArgument, "CSocketDriver.Connect", kOutOfRangeText);
        m_remotePort = static_cast<int32_t>(*port);
    }
    if (!SocketExists())
        return;
    if (!IsTcp()) {
        // A datagram "connection" only binds; each SendData names its destination.
        if (BindInternal())
            m_state = kStateOpen;
        return;
    }
    const uint32_t address = ResolveIfHostname(m_remoteHost, kConnectWhenResolved);
    if (address != kNoAddressYet)
        ConnectToIP(address, 0);
}

uint32_t CSocketDriver::ResolveIfHostname(const std::string &host, int32_t purpose)
{
    const uint32_t dotted = socklayer::InetAddr(host);
    if (dotted != socklayer::kInaddrNone)
        return dotted;
    m_state = kStateResolvingHost;
    if (!AllocateLookupBuffer()) {
        m_state = kStateError;
        throw SocketError(kOutOfMemory, "CSocketDriver.ResolveIfHostname", kOutOfMemoryText);
    }
    const int32_t handle = modSocketDriver::RegisterResolution(host, m_lookupBuffer.get(), this);
    if (handle != 0) {
        m_pendingLookups[handle] = purpose;
        return kNoAddressYet;
    }
    const int32_t error = socklayer::LastError();
    FreeLookupBuffer();
    ReportError(error, "CSocketDriver.ResolveIfHostname");
    return kNoAddressYet;
}

bool CSocketDriver::AllocateLookupBuffer()
{
    m_lookupBuffer.reset(new (std::nothrow) uint8_t[socklayer::kHostEntryBufferSize]);
    return m_lookupBuffer != nullptr;
}

void CSocketDriver::FreeLookupBuffer() { m_lookupBuffer.reset(); }

void CSocketDriver::PostResolution(int32_t lookupHandle, int32_t error)
{
    if (m_state != kStateResolvingHost)
        return;
    const auto entry = m_pendingLookups.find(lookupHandle);
    if (entry == m_pendingLookups.end())
        return;
    const int32_t purpose = entry->second;
    m_pendingLookups.erase(entry);
    modSocketDriver::UnregisterResolution(lookupHandle);
    if (error != 0) {
        FreeLookupBuffer();
        if (purpose == kConnectWhenResolved)
            ConnectToIP(kNoAddressYet, error);
        return;
    }
    m_state = kStateHostResolved;
    const uint32_t address = socklayer::FirstHostEntryAddress(m_lookupBuffer.get());
    FreeLookupBuffer();
    if (purpose != kConnectWhenResolved)
        return;
    // A name that resolves to no IPv4 address is a failed look-up, not a connect to
    // 255.255.255.255.
    if (address == socklayer::kInaddrNone) {
        ConnectToIP(kNoAddressYet, kNoData);
        return;
    }
    // Nobody waits for this connect any more: what ConnectToIP would raise to a
    // caller (a LocalPort already in use, an address that cannot be assigned) is an
    // asynchronous failure here, told through the Error event, or the object would
    // stay in state 5 or 6 for good with nobody knowing why.
    try {
        ConnectToIP(address, 0);
    } catch (const SocketError &e) {
        ReportError(e.number, e.source);
    }
}

void CSocketDriver::CancelPendingLookups()
{
    for (const auto &[handle, purpose] : m_pendingLookups) {
        socklayer::CancelAsyncRequest(handle);
        modSocketDriver::UnregisterResolution(handle);
    }
    m_pendingLookups.clear();
    FreeLookupBuffer();
}

void CSocketDriver::ConnectToIP(uint32_t address, int32_t error)
{
    if (error != 0) {
        ReportError(error, "CSocketDriver.ConnectToIP");
        return;
    }
    if (!BindInternal())
        return;
    m_state = kStateConnecting;
    if (socklayer::Connect(m_socketHandle, {address, static_cast<uint16_t>(m_remotePort)}) != socklayer::kSocketError)
        return;
    const int32_t failure = socklayer::LastError();
    if (failure == kWouldBlock)
        return;
    if (failure == kAddressNotAvailable)
        throw PlatformError(kAddressNotAvailable, "CSocketDriver.ConnectToIP");
    ReportError(failure, "CSocketDriver.ConnectToIP");
}

void CSocketDriver::OnConnected()
{
    // The platform sizes a connected socket's buffers anew (Linux: a send buffer of
    // megabytes where the fresh socket had 16 KiB), so the chunks follow.
    try {
        ProcessOptions();
    } catch (const SocketError &) {
        // The sizes read at creation still hold.
    }
    // A peer that is already gone again leaves what Connect was given in place, rather
    // than blanking the address the caller asked for.
    std::int32_t port = 0;
    std::string address;
    std::string host;
    if (GetPeerInfo(m_socketHandle, port, address, host)) {
        m_remotePort = port;
        m_remoteHostIp = address;
    }
    m_state = kStateConnected;
    if (m_listener)
        m_listener->Connect();
}

void CSocketDriver::Listen()
{
    if (m_state != kStateClosed && m_state != kStateOpen)
        throw SocketError(kInvalidOperation, "CSocketDriver.Listen", kInvalidOperationText);
    if (!SocketExists())
        return;
    if (!BindInternal())
        return;
    if (socklayer::Listen(m_socketHandle, kListenBacklog) == socklayer::kSocketError)
        throw PlatformError(socklayer::LastError(), "CSocketDriver.Listen");
    m_state = kStateListening;
}

void CSocketDriver::OnConnectionOffer()
{
    const int32_t handle = socklayer::Accept(m_socketHandle, nullptr);
    if (handle == socklayer::kInvalidSocket) {
        const int32_t error = socklayer::LastError();
        // Out of descriptors or memory: the socket layer holds further offers back
        // until a descriptor closes or a moment has passed, and the listener goes on
        // listening. Told once through the Error event, not for every retry, and
        // without state 9, which would end the listening for good.
        if (error == kTooManyFiles || error == kNoBuffers) {
            if (!std::exchange(m_acceptFailing, true))
                ReportError(error, "CSocketDriver.PostSocket", false);
            return;
        }
        throw PlatformError(error, "CSocketDriver.PostSocket");
    }
    m_acceptFailing = false;
    modSocketDriver::RegisterAccept(handle);

    const int32_t savedPort = m_remotePort;
    const std::string savedHost = m_remoteHost;
    const std::string savedHostIP = m_remoteHostIp;
    GetPeerInfo(handle, m_remotePort, m_remoteHostIp, m_remoteHost);
    if (m_listener)
        m_listener->ConnectionRequest(handle);
    if (m_state == kStateListening) {
        m_remotePort = savedPort;
        m_remoteHost = savedHost;
        m_remoteHostIp = savedHostIP;
    }
    if (modSocketDriver::IsAcceptRegistered(handle)) {
        socklayer::CloseSocket(handle);
        modSocketDriver::UnregisterSocket(handle);
        modSocketDriver::UnregisterAccept(handle);
    }
}

void CSocketDriver::Accept(int32_t &requestID)
{
    if (m_state != kStateClosed)
        throw SocketError(kInvalidOperation, "CSocketDriver.Accept", kInvalidOperationText);
    const bool offered = modSocketDriver::IsAcceptRegistered(requestID);
    // Refused before anything is taken: an object that adopted a handle another object
    // owns would close that object's socket on its own CloseSck or destruction. Only
    // the holder the dispatcher makes takes a handle nobody offered, so a stray number
    // from a caller can never make this object close a descriptor it does not own.
    if (!offered && (modSocketDriver::IsSocketRegistered(requestID) || !m_madeForOffer))
        throw SocketError(kWrongState, "CSocketDriver.Accept", kWrongStateText);

    if (m_socketHandle != -1 && m_socketHandle != requestID) {
        // A created but unbound socket of this object would otherwise be leaked and
        // stay registered to it.
        DestroySocket();
    }
    const int32_t protocol = m_protocol;
    m_socketHandle = requestID;
    m_protocol = kProtocolTcp;
    try {
        ProcessOptions();
    } catch (const SocketError &) {
        // The offer stays with its holder, whose listener closes it.
        m_socketHandle = -1;
        m_protocol = protocol;
        throw;
    }
    if (!offered) {
        m_acceptHolder = true;
        m_state = kStateConnected;
        modSocketDriver::RegisterSocket(m_socketHandle, this, false);
        return;
    }
    AcceptFromHolder(requestID);
}

void CSocketDriver::AcceptFromHolder(int32_t requestID)
{
    std::shared_ptr<ISocketOwner> owner = modSocketDriver::GetAcceptSocket(requestID);
    modSocketDriver::UnregisterAccept(requestID);
    auto *holder = static_cast<CSocketDriver *>(owner.get());

    socklayer::SocketAddress local;
    if (socklayer::GetSockName(m_socketHandle, &local) == socklayer::kSocketError) {
        const int32_t error = socklayer::LastError();
        // The holder goes with this call; its events must reach the object that now
        // holds the handle, which CloseSck can then close.
        modSocketDriver::ChangeSocketOwner(requestID, this);
        throw PlatformError(error, "CSocketDriver.Accept");
    }
    m_boundPort = local.port;
    m_localIp = socklayer::InetNtoa(local.address);
    GetPeerInfo(m_socketHandle, m_remotePort, m_remoteHostIp, m_remoteHost);
    m_state = kStateConnected;
    if (holder->BytesReceived() > 0) {
        DataValue bytes;
        holder->GetData(bytes);
        const auto &raw = bytes.BytesValue();
        m_receiveBuffer.append(raw.data(), raw.size());
    }
    modSocketDriver::ChangeSocketOwner(requestID, this);
    if (!m_receiveBuffer.empty() && m_listener)
        m_listener->DataArrival(Count(m_receiveBuffer.size()));
    // The DataArrival handler may have closed this object already.
    if (holder->State() == kStateClosing && m_socketHandle == requestID && m_state == kStateConnected) {
        m_state = kStateClosing;
        if (m_listener)
            m_listener->CloseSck();
    }
}

// FD_READ on a connection: receive what waits, a chunk per call, until the socket
// has no more or ReceiveBuffer is full, then tell the listener once. No call asks for
// more than the room left under ReceiveBufferLimit, so the queue's storage never
// outgrows the limit: a queue that overshot it by a chunk was grown, copied and
// refilled with fresh pages once more on every connection.
void CSocketDriver::OnStreamReadable()
{
    const size_t limit = static_cast<size_t>(m_receiveBufferLimit);
    if (m_receiveBuffer.size() >= limit) {
        // Left unanswered, the FD_READ is not reported again, so the kernel's queue
        // fills and the peer is held back until the listener fetches.
        m_receivePaused = true;
        return;
    }
    const size_t before = m_receiveBuffer.size();
    int32_t wanted = NextReceiveSize();
    int32_t count = RecvDataToBuffer(wanted);
    // A receive that filled its request leaves more behind as a rule; one that did not
    // emptied the queue, and the next FD_READ comes for whatever arrives later.
    while (count == wanted && m_receiveBuffer.size() < limit) {
        // The platform grows a busy connection's receive buffer as the transfer runs
        // (Linux: from 128 KiB at accept to megabytes), and the chunk follows it, up to
        // what ReceiveBuffer may hold: a larger receive would only overshoot it.
        int32_t size = 0;
        if (socklayer::GetOption(m_socketHandle, socklayer::SocketOption::ReceiveBuffer, &size) == 0)
            m_receiveChunkSize = std::max(m_receiveChunkSize, std::min(size, m_receiveBufferLimit));
        wanted = NextReceiveSize();
        uint8_t *tail = m_receiveBuffer.reserveTail(static_cast<size_t>(wanted), limit);
        count = socklayer::Recv(m_socketHandle, tail, wanted, false);
        // A failure here, the end of the stream included, reaches the object as its
        // own FD_CLOSE record, after the bytes received so far.
        m_receiveBuffer.commit(count > 0 ? static_cast<size_t>(count) : 0);
    }
    if (m_receiveBuffer.size() > before && m_listener)
        m_listener->DataArrival(Count(m_receiveBuffer.size()));
}

// A chunk, or the room left under ReceiveBufferLimit when that is less; called only
// while there is room.
int32_t CSocketDriver::NextReceiveSize() const
{
    const size_t room = static_cast<size_t>(m_receiveBufferLimit) - m_receiveBuffer.size();
    return static_cast<int32_t>(std::min(static_cast<size_t>(m_receiveChunkSize), room));
}

int32_t CSocketDriver::RecvDataToBuffer(int32_t wanted)
{
    // Straight into the end of ReceiveBuffer, so that a byte is copied once less.
    uint8_t *tail = m_receiveBuffer.reserveTail(static_cast<size_t>(wanted), static_cast<size_t>(m_receiveBufferLimit));
    const int32_t count = socklayer::Recv(m_socketHandle, tail, wanted, false);
    m_receiveBuffer.commit(count > 0 ? static_cast<size_t>(count) : 0);
    if (count == socklayer::kSocketError) {
        const int32_t error = socklayer::LastError();
        // An FD_READ that finds nothing after all (the end of the stream is reported
        // by the receive itself, as FD_CLOSE) is not a failure.
        if (error == kWouldBlock)
            return 0;
        m_state = kStateError;
        throw PlatformError(error, "CSocketDriver.RecvDataToBuffer");
    }
    return count;
}

// After a fetch or a raised limit: an FD_READ left unanswered for want of room is
// asked for again once there is room.
void CSocketDriver::ResumeReceiving()
{
    if (!m_receivePaused || m_receiveBuffer.size() >= static_cast<size_t>(m_receiveBufferLimit))
        return;
    m_receivePaused = false;
    if (m_socketHandle != -1)
        socklayer::RearmRead(m_socketHandle);
}

void CSocketDriver::SetReceiveBufferLimit(int32_t bytes)
{
    if (bytes < 1)
        throw SocketError(kBadArgument, "CSocketDriver.ReceiveBufferLimit", kOutOfRangeText);
    m_receiveBufferLimit = bytes;
    ResumeReceiving();
}

namespace {

// Marks a send loop as running for as long as it lives; see m_sendLoopRunning.
class SendLoopScope {
public:
    explicit SendLoopScope(bool &running) : m_running(running), m_outer(running) { m_running = true; }
    SendLoopScope(const SendLoopScope &) = delete;
    SendLoopScope &operator=(const SendLoopScope &) = delete;
    ~SendLoopScope() { m_running = m_outer; }

private:
    bool &m_running;
    bool m_outer;
};

} // namespace

// Sends SendBuffer until it is empty or the socket pushes back. The loop re-tests the
// buffer after every event it raises, so bytes that a SendComplete handler queues
// leave on the loop's next turn, with their own SendProgress and SendComplete, and
// however many times a handler sends again the stack does not grow.
void CSocketDriver::SendBufferedData()
{
    const SendLoopScope loop(m_sendLoopRunning);
    const size_t chunk = m_sendChunkSize > 0 ? static_cast<size_t>(m_sendChunkSize) : 0;
    std::span<const uint8_t> pieces[socklayer::kMaxGatherPieces];
    int64_t sent = 0;
    while (!m_sendBuffer.empty() && m_socketHandle != -1) {
        // At most SendChunkSize bytes per call, gathered across queued values.
        const size_t count = m_sendBuffer.gather(pieces, socklayer::kMaxGatherPieces, chunk);
        const int32_t last = socklayer::SendGather(m_socketHandle, pieces, count);
        if (last == socklayer::kSocketError) {
            const int32_t error = socklayer::LastError();
            if (error != kWouldBlock)
                ReportError(StreamFailureCause(error), "CSocketDriver.SendBufferedData");
            else if (sent > 0 && m_listener)
                m_listener->SendProgress(Count(sent), Count(m_sendBuffer.size()));
            return;
        }
        sent += last;
        m_sendBuffer.consume(static_cast<size_t>(last));
        if (!m_sendBuffer.empty())
            continue;
        const int64_t total = std::exchange(sent, 0);
        ShutdownWhenSent();
        if (m_listener) {
            m_listener->SendProgress(Count(total), 0);
            m_listener->SendComplete();
        }
    }
}

// Sends the bytes of a value handed to SendData while nothing is queued, straight
// from its storage; what the socket does not take is queued as the rest of the
// same value. The events come at the same points, with the same counts, as if the
// bytes had been queued first and SendBufferedData had sent them.
void CSocketDriver::SendStreamDirect(const DataValue &value, std::span<const uint8_t> bytes)
{
    const SendLoopScope loop(m_sendLoopRunning);
    size_t offset = 0;
    while (offset < bytes.size()) {
        const size_t left = bytes.size() - offset;
        const size_t piece = m_sendChunkSize > 0 ? std::min(left, static_cast<size_t>(m_sendChunkSize)) : left;
        const int32_t last = socklayer::Send(m_socketHandle, bytes.data() + offset, static_cast<int32_t>(piece));
        if (last == socklayer::kSocketError) {
            const int32_t error = socklayer::LastError();
            m_sendBuffer.append(value, offset);
            if (error != kWouldBlock)
                ReportError(StreamFailureCause(error), "CSocketDriver.SendBufferedData");
            else if (offset > 0 && m_listener)
                m_listener->SendProgress(Count(offset), Count(left));
            return;
        }
        offset += static_cast<size_t>(last);
    }
    if (m_listener) {
        m_listener->SendProgress(Count(bytes.size()), 0);
        m_listener->SendComplete();
    }
    // What the handlers queued meanwhile leaves in this same loop.
    SendBufferedData();
}

void CSocketDriver::ShutdownSend()
{
    if (!IsTcp() || (m_state != kStateConnected && m_state != kStateClosing) || m_socketHandle == -1)
        throw SocketError(kWrongState, "CSocketDriver.ShutdownSend", kWrongStateText);
    if (m_shutdownWanted)
        return;
    m_shutdownWanted = true;
    if (!m_sendBuffer.empty())
        return; // the send loop shuts down once the last byte has gone
    if (socklayer::Shutdown(m_socketHandle) == socklayer::kSocketError) {
        m_shutdownWanted = false;
        throw PlatformError(StreamFailureCause(socklayer::LastError()), "CSocketDriver.ShutdownSend");
    }
    m_sendShutDown = true;
}

// Called by the send loop when SendBuffer has just become empty.
void CSocketDriver::ShutdownWhenSent()
{
    if (!m_shutdownWanted || m_sendShutDown)
        return;
    m_sendShutDown = true;
    if (socklayer::Shutdown(m_socketHandle) == socklayer::kSocketError)
        ReportError(StreamFailureCause(socklayer::LastError()), "CSocketDriver.ShutdownSend");
}

// A connection that was up and that the system now calls "not connected", or shut for
// sending though we never shut it, was ended abortively by the peer, whose reset may
// still wait unhandled behind this call. The caller hears that cause, not the follow-on:
// the socket's pending error where the system still holds it, else the reset.
int32_t CSocketDriver::StreamFailureCause(int32_t error) const
{
    const bool followOn = error == sockerr::NotConnected || (error == sockerr::AfterShutdown && !m_sendShutDown);
    if (!followOn || !IsTcp() || (m_state != kStateConnected && m_state != kStateClosing) || m_socketHandle == -1)
        return error;
    int32_t pending = 0;
    if (socklayer::GetOption(m_socketHandle, socklayer::SocketOption::Error, &pending) != socklayer::kSocketError
        && pending != 0)
        return pending;
    return sockerr::ConnectionReset;
}

int32_t CSocketDriver::Count(size_t bytes)
{
    return static_cast<int32_t>(std::min<size_t>(bytes, static_cast<size_t>(INT32_MAX)));
}

int32_t CSocketDriver::Count(int64_t bytes) { return static_cast<int32_t>(std::clamp<int64_t>(bytes, 0, INT32_MAX)); }
