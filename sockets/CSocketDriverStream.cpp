// The stream path: connecting with name resolution, listening, the accept hand-over,
// buffered sending and receiving.
#include "CSocketDriver.h"

#include "CSocketDriverTexts.h"
#include "modSocketDriver.h"
#include "posix/posixsock.h"

#include <algorithm>
#include <new>

using namespace CSocketDriverTexts;

namespace {

constexpr int32_t kWouldBlock = 10035;
constexpr int32_t kAddressNotAvailable = 10049;
constexpr int32_t kNoData = 11004;
// What ResolveIfHostname gives when no address is available now. It is also the
// value of the dotted address 1.0.0.0, which therefore never starts a connect.
constexpr uint32_t kNoAddressYet = 1;
constexpr int32_t kConnectWhenResolved = 0;
constexpr int32_t kListenBacklog = 5;

} // namespace

void CSocketDriver::Connect(const std::optional<DataValue> &RemoteHost, const std::optional<DataValue> &RemotePort)
{
    if (m_State != StateClosed)
        throw SocketError(kInvalidOperation, "CSocketDriver.Connect", kInvalidOperationText);
    if (RemoteHost)
        m_RemoteHost = RemoteHost->toText();
    if (RemotePort) {
        if (!RemotePort->isNumeric())
            throw SocketError(kBadVariantType, "CSocketDriver.Connect", kBadVariantTypeText);
        const auto port = RemotePort->toInt32Rounded();
        if (!port || *port < 1 || *port > 65535)
            throw SocketError(kBadArgument, "CSocketDriver.Connect", kOutOfRangeText);
        m_RemotePort = static_cast<int32_t>(*port);
    }
    if (!SocketExists())
        return;
    if (!IsTcp()) {
        // A datagram "connection" only binds; each SendData names its destination.
        if (BindInternal())
            m_State = StateOpen;
        return;
    }
    const uint32_t address = ResolveIfHostname(m_RemoteHost, kConnectWhenResolved);
    if (address != kNoAddressYet)
        ConnectToIP(address, 0);
}

uint32_t CSocketDriver::ResolveIfHostname(const std::string &host, int32_t purpose)
{
    const uint32_t dotted = posixsock::InetAddr(host);
    if (dotted != posixsock::kInaddrNone)
        return dotted;
    m_State = StateResolvingHost;
    if (!AllocateLookupBuffer()) {
        m_State = StateError;
        throw SocketError(kOutOfMemory, "CSocketDriver.ResolveIfHostname", kOutOfMemoryText);
    }
    const int32_t handle = modSocketDriver::RegisterResolution(host, m_LookupBuffer.get(), this);
    if (handle != 0) {
        m_PendingLookups[handle] = purpose;
        return kNoAddressYet;
    }
    const int32_t error = posixsock::LastError();
    FreeLookupBuffer();
    ReportError(error, "CSocketDriver.ResolveIfHostname");
    return kNoAddressYet;
}

bool CSocketDriver::AllocateLookupBuffer()
{
    m_LookupBuffer.reset(new (std::nothrow) uint8_t[posixsock::kHostEntryBufferSize]);
    return m_LookupBuffer != nullptr;
}

void CSocketDriver::FreeLookupBuffer() { m_LookupBuffer.reset(); }

void CSocketDriver::PostResolution(int32_t lookupHandle, int32_t error)
{
    if (m_State != StateResolvingHost)
        return;
    const auto entry = m_PendingLookups.find(lookupHandle);
    if (entry == m_PendingLookups.end())
        return;
    const int32_t purpose = entry->second;
    m_PendingLookups.erase(entry);
    modSocketDriver::UnregisterResolution(lookupHandle);
    if (error != 0) {
        FreeLookupBuffer();
        if (purpose == kConnectWhenResolved)
            ConnectToIP(kNoAddressYet, error);
        return;
    }
    m_State = StateHostResolved;
    const uint32_t address = posixsock::FirstHostEntryAddress(m_LookupBuffer.get());
    FreeLookupBuffer();
    if (purpose != kConnectWhenResolved)
        return;
    // A name that resolves to no IPv4 address is a failed look-up, not a connect to
    // 255.255.255.255.
    if (address == posixsock::kInaddrNone)
        ConnectToIP(kNoAddressYet, kNoData);
    else
        ConnectToIP(address, 0);
}

void CSocketDriver::CancelPendingLookups()
{
    for (const auto &[handle, purpose] : m_PendingLookups) {
        posixsock::CancelAsyncRequest(handle);
        modSocketDriver::UnregisterResolution(handle);
    }
    m_PendingLookups.clear();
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
    m_State = StateConnecting;
    if (posixsock::Connect(m_SocketHandle, {address, static_cast<uint16_t>(m_RemotePort)}) != posixsock::kSocketError)
        return;
    const int32_t failure = posixsock::LastError();
    if (failure == kWouldBlock)
        return;
    if (failure == kAddressNotAvailable)
        throw PlatformError(kAddressNotAvailable, "CSocketDriver.ConnectToIP");
    ReportError(failure, "CSocketDriver.ConnectToIP");
}

void CSocketDriver::OnConnected()
{
    // A peer that is already gone again leaves what Connect was given in place, rather
    // than blanking the address the caller asked for.
    std::int32_t port = 0;
    std::string address;
    std::string host;
    if (GetPeerInfo(m_SocketHandle, port, address, host)) {
        m_RemotePort = port;
        m_RemoteHostIP = address;
    }
    m_State = StateConnected;
    if (m_listener)
        m_listener->Connect();
}

void CSocketDriver::Listen()
{
    if (m_State != StateClosed && m_State != StateOpen)
        throw SocketError(kInvalidOperation, "CSocketDriver.Listen", kInvalidOperationText);
    if (!SocketExists())
        return;
    if (!BindInternal())
        return;
    if (posixsock::Listen(m_SocketHandle, kListenBacklog) == posixsock::kSocketError)
        throw PlatformError(posixsock::LastError(), "CSocketDriver.Listen");
    m_State = StateListening;
}

void CSocketDriver::OnConnectionOffer()
{
    const int32_t handle = posixsock::Accept(m_SocketHandle, nullptr);
    if (handle == posixsock::kInvalidSocket)
        throw PlatformError(posixsock::LastError(), "CSocketDriver.PostSocket");
    modSocketDriver::RegisterAccept(handle);

    const int32_t savedPort = m_RemotePort;
    const std::string savedHost = m_RemoteHost;
    const std::string savedHostIP = m_RemoteHostIP;
    GetPeerInfo(handle, m_RemotePort, m_RemoteHostIP, m_RemoteHost);
    if (m_listener)
        m_listener->ConnectionRequest(handle);
    if (m_State == StateListening) {
        m_RemotePort = savedPort;
        m_RemoteHost = savedHost;
        m_RemoteHostIP = savedHostIP;
    }
    if (modSocketDriver::IsAcceptRegistered(handle)) {
        posixsock::CloseSocket(handle);
        modSocketDriver::UnregisterSocket(handle);
        modSocketDriver::UnregisterAccept(handle);
    }
}

void CSocketDriver::Accept(int32_t &requestID)
{
    if (m_State != StateClosed)
        throw SocketError(kInvalidOperation, "CSocketDriver.Accept", kInvalidOperationText);
    const bool offered = modSocketDriver::IsAcceptRegistered(requestID);
    // Refused before anything is taken: an object that adopted a handle another object
    // owns would close that object's socket on its own CloseSck or destruction. Only
    // the holder the dispatcher makes takes a handle nobody offered, so a stray number
    // from a caller can never make this object close a descriptor it does not own.
    if (!offered && (modSocketDriver::IsSocketRegistered(requestID) || !m_madeForOffer))
        throw SocketError(kWrongState, "CSocketDriver.Accept", kWrongStateText);

    if (m_SocketHandle != -1 && m_SocketHandle != requestID) {
        // A created but unbound socket of this object would otherwise be leaked and
        // stay registered to it.
        DestroySocket();
    }
    const int32_t protocol = m_Protocol;
    m_SocketHandle = requestID;
    m_Protocol = ProtocolTcp;
    try {
        ProcessOptions();
    } catch (const SocketError &) {
        // The offer stays with its holder, whose listener closes it.
        m_SocketHandle = -1;
        m_Protocol = protocol;
        throw;
    }
    if (!offered) {
        m_AcceptHolder = true;
        m_State = StateConnected;
        modSocketDriver::RegisterSocket(m_SocketHandle, this, false);
        return;
    }
    AcceptFromHolder(requestID);
}

void CSocketDriver::AcceptFromHolder(int32_t requestID)
{
    std::shared_ptr<ISocketOwner> owner = modSocketDriver::GetAcceptSocket(requestID);
    modSocketDriver::UnregisterAccept(requestID);
    auto *holder = static_cast<CSocketDriver *>(owner.get());

    posixsock::SocketAddress local;
    if (posixsock::GetSockName(m_SocketHandle, &local) == posixsock::kSocketError) {
        const int32_t error = posixsock::LastError();
        // The holder goes with this call; its events must reach the object that now
        // holds the handle, which CloseSck can then close.
        modSocketDriver::ChangeSocketOwner(requestID, this);
        throw PlatformError(error, "CSocketDriver.Accept");
    }
    m_BoundPort = local.port;
    m_LocalIP = posixsock::InetNtoa(local.address);
    GetPeerInfo(m_SocketHandle, m_RemotePort, m_RemoteHostIP, m_RemoteHost);
    m_State = StateConnected;
    if (holder->BytesReceived() > 0) {
        DataValue bytes;
        holder->GetData(bytes);
        const auto &raw = bytes.bytesValue();
        m_ReceiveBuffer.append(raw.data(), raw.size());
    }
    modSocketDriver::ChangeSocketOwner(requestID, this);
    if (!m_ReceiveBuffer.empty() && m_listener)
        m_listener->DataArrival(static_cast<int32_t>(m_ReceiveBuffer.size()));
    // The DataArrival handler may have closed this object already.
    if (holder->State() == StateClosing && m_SocketHandle == requestID && m_State == StateConnected) {
        m_State = StateClosing;
        if (m_listener)
            m_listener->CloseSck();
    }
}

int32_t CSocketDriver::RecvDataToBuffer()
{
    // Straight into the end of ReceiveBuffer, so that a byte is copied once less.
    uint8_t *tail = m_ReceiveBuffer.reserveTail(static_cast<size_t>(m_ReceiveChunkSize));
    const int32_t count = posixsock::Recv(m_SocketHandle, tail, m_ReceiveChunkSize, false);
    m_ReceiveBuffer.commit(count > 0 ? static_cast<size_t>(count) : 0);
    if (count == posixsock::kSocketError) {
        m_State = StateError;
        throw PlatformError(posixsock::LastError(), "CSocketDriver.RecvDataToBuffer");
    }
    return count;
}

void CSocketDriver::SendBufferedData()
{
    int64_t sent = 0;
    int32_t last = 0;
    while (!m_SendBuffer.empty() && last != posixsock::kSocketError) {
        const size_t queued = m_SendBuffer.size();
        // At most SendChunkSize bytes, and never past the end of one queued value.
        const auto piece = m_SendBuffer.front(m_SendChunkSize > 0 ? static_cast<size_t>(m_SendChunkSize) : 0);
        last = posixsock::Send(m_SocketHandle, piece.data(), static_cast<int32_t>(piece.size()));
        if (last == posixsock::kSocketError) {
            const int32_t error = posixsock::LastError();
            if (error != kWouldBlock) {
                ReportError(error, "CSocketDriver.SendBufferedData");
            } else if (sent > 0 && m_listener) {
                m_listener->SendProgress(static_cast<int32_t>(sent), static_cast<int32_t>(m_SendBuffer.size()));
            }
            break;
        }
        sent += last;
        if (static_cast<size_t>(last) < queued) {
            m_SendBuffer.consume(static_cast<size_t>(last));
            continue;
        }
        m_SendBuffer.clear();
        const int64_t total = sent;
        sent = 0;
        if (m_listener) {
            m_listener->SendProgress(static_cast<int32_t>(total), 0);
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
    size_t offset = 0;
    while (offset < bytes.size()) {
        const size_t left = bytes.size() - offset;
        const size_t piece = m_SendChunkSize > 0 ? std::min(left, static_cast<size_t>(m_SendChunkSize)) : left;
        const int32_t last = posixsock::Send(m_SocketHandle, bytes.data() + offset, static_cast<int32_t>(piece));
        if (last == posixsock::kSocketError) {
            const int32_t error = posixsock::LastError();
            m_SendBuffer.append(value, offset);
            if (error != kWouldBlock)
                ReportError(error, "CSocketDriver.SendBufferedData");
            else if (offset > 0 && m_listener)
                m_listener->SendProgress(static_cast<int32_t>(offset), static_cast<int32_t>(left));
            return;
        }
        offset += static_cast<size_t>(last);
    }
    if (m_listener) {
        m_listener->SendProgress(static_cast<int32_t>(bytes.size()), 0);
        m_listener->SendComplete();
    }
}
