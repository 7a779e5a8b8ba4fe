// Binding, the datagram path and the data-transfer methods both protocols share.
#include "CSocketDriver.h"
#include "SocketErrors.h"

#include "CSocketDriverTexts.h"
#include "modSocketDriver.h"
#include "SocketLayer.h"

#include <algorithm>
#include <limits>

using namespace CSocketDriverTexts;

namespace {

constexpr int32_t kAddressFamilyNotSupported = sockerr::AddressFamilyNotSupported;
constexpr int32_t kMessageTooLong = sockerr::MessageTooLong;
constexpr int32_t kShutDown = sockerr::AfterShutdown;
// Room for the largest datagram IPv4 carries.
constexpr size_t kDatagramBufferSize = 65536;

} // namespace

void CSocketDriver::Bind(const std::optional<DataValue> &LocalPort, const std::optional<DataValue> &LocalIP)
{
    if (m_state != kStateClosed)
        throw SocketError(kInvalidOperation, "CSocketDriver.Bind", kInvalidOperationText);
    if (BindInternal(LocalPort, LocalIP))
        m_state = kStateOpen;
}

bool CSocketDriver::BindInternal(const std::optional<DataValue> &port, const std::optional<DataValue> &address)
{
    if (m_state == kStateOpen)
        return true;

    int32_t portNumber = m_localPort;
    if (port) {
        if (!port->IsNumeric())
            throw SocketError(kBadVariantType, "CSocketDriver.BindInternal", kBadVariantTypeText);
        const auto value = port->ToInt32Rounded();
        if (!value || *value < 0 || *value > 65535)
            throw SocketError(kBadArgument, "CSocketDriver.BindInternal", kOutOfRangeText);
        portNumber = static_cast<int32_t>(*value);
    }

    std::string addressText = "0.0.0.0";
    if (address) {
        addressText = address->ToText();
        if (addressText.empty())
            addressText = GetLocalIP();
    }
    const HostAddress local = GetHostAddress(addressText);
    if (local.error != 0)
        throw SocketError(kBadArgument, "CSocketDriver.BindInternal", kInvalidArgumentText);

    if (!SocketExists())
        return false;
    if (socklayer::Bind(m_socketHandle, {local.address, static_cast<uint16_t>(portNumber)}) == socklayer::kSocketError)
        throw PlatformError(socklayer::LastError(), "CSocketDriver.BindInternal");
    m_localIp = local.text;
    if (portNumber != 0) {
        m_localPort = portNumber;
    } else {
        const int32_t bound = GetBoundPort(m_socketHandle);
        if (bound == -1)
            throw PlatformError(socklayer::LastError(), "CSocketDriver.BindInternal");
        m_boundPort = bound;
    }
    return true;
}

void CSocketDriver::SendData(const DataValue &data)
{
    if (IsTcp()) {
        // A peer that closed (state 8) may only have ended its own sending: a
        // half-closed connection still carries bytes the other way, so they are sent.
        if ((m_state != kStateConnected && m_state != kStateClosing) || m_socketHandle == -1)
            throw SocketError(kWrongState, "CSocketDriver.SendData", kWrongStateText);
        if (m_shutdownWanted)
            throw PlatformError(kShutDown, "CSocketDriver.SendData");
    } else {
        if (!SocketExists())
            return;
        if (!BindInternal())
            return;
        m_state = kStateOpen;
    }

    // Texts and byte arrays go out from their own storage, the other kinds as a byte
    // array of their image.
    const DataValue value = data.StoredBytes() ? data : [&] {
        auto image = data.ToBytes();
        if (!image)
            throw SocketError(kBadVariantType, "CSocketDriver.SendData", kBadVariantTypeText);
        return DataValue::FromBytes(std::move(*image));
    }();
    const auto bytes = *value.StoredBytes();
    if (bytes.empty())
        return;
    if (!m_sendBuffer.empty() || m_sendLoopRunning) {
        m_sendBuffer.append(value, 0);
        return;
    }
    // Nothing is queued, so the bytes leave at once, without a detour through
    // SendBuffer; a stream socket queues only what it did not take.
    if (IsTcp())
        SendStreamDirect(value, bytes);
    else
        SendBufferedDataUDP(bytes);
}

void CSocketDriver::SendBufferedDataUDP(std::span<const uint8_t> bytes)
{
    const HostAddress remote = GetHostAddress(m_remoteHost);
    if (remote.error != 0) {
        if (remote.error == kAddressFamilyNotSupported)
            throw PlatformError(kAddressFamilyNotSupported, "CSocketDriver.SendBufferedDataUDP");
        throw SocketError(kBadArgument, "CSocketDriver.SendBufferedDataUDP", kInvalidArgumentText);
    }
    const socklayer::SocketAddress destination{remote.address, static_cast<uint16_t>(m_remotePort)};
    // One datagram, never retried: a failure loses it.
    if (socklayer::SendTo(m_socketHandle, bytes.data(), static_cast<int32_t>(bytes.size()), destination)
        == socklayer::kSocketError)
        ReportError(socklayer::LastError(), "CSocketDriver.SendBufferedDataUDP");
}

// The arrival takes the datagram off the socket and offers it to the handler; one
// the handler does not fetch is gone when it returns. One the handler fetched does
// not cost the datagram queued behind it: that one keeps its own FD_READ.
//
// While the datagram is held and not yet fetched, the next one stays queued in the
// kernel with its FD_READ held back, as it would wait for the receive that fetching
// makes. A handler that runs a nested event loop (a modal box) before it fetches
// therefore still finds its own datagram afterwards.
void CSocketDriver::OnDatagramArrival()
{
    if (m_datagramBuffer.empty())
        m_datagramBuffer.resize(kDatagramBufferSize);
    socklayer::SocketAddress sender;
    const int32_t received = socklayer::RecvFrom(m_socketHandle, m_datagramBuffer.data(),
                                                 static_cast<int32_t>(m_datagramBuffer.size()), false, &sender, false);
    // Nothing queued after all, or an empty datagram that has nothing to offer.
    if (received <= 0) {
        socklayer::RearmRead(m_socketHandle);
        return;
    }
    struct HeldScope {
        CSocketDriver &self;
        ~HeldScope()
        {
            self.ReleaseHeldDatagram();
            self.m_held.reset();
        }
    } scope{*this};
    m_held = HeldDatagram{received, sender, false};
    if (m_listener)
        m_listener->DataArrival(received);
}

// The held datagram is fetched or dropped: the next one may be reported.
void CSocketDriver::ReleaseHeldDatagram()
{
    if (!m_held || m_held->released)
        return;
    m_held->released = true;
    if (m_socketHandle != -1)
        socklayer::RearmRead(m_socketHandle);
}

void CSocketDriver::DiscardDatagram()
{
    if (HeldDatagramWaiting()) {
        m_held->taken = true;
        ReleaseHeldDatagram();
        return;
    }
    uint8_t scratch = 0;
    if (m_socketHandle != -1)
        socklayer::Recv(m_socketHandle, &scratch, 1, false);
}

void CSocketDriver::GetData(DataValue &data, const std::optional<DataValue> &varType,
                            const std::optional<DataValue> &maxLen)
{
    Fetch(data, false, varType, maxLen, "CSocketDriver.GetData");
}

void CSocketDriver::PeekData(DataValue &data, const std::optional<DataValue> &varType,
                             const std::optional<DataValue> &maxLen)
{
    Fetch(data, true, varType, maxLen, "CSocketDriver.PeekData");
}

void CSocketDriver::Fetch(DataValue &data, bool peek, const std::optional<DataValue> &varType,
                          const std::optional<DataValue> &maxLen, const char *source)
{
    if (!IsTcp()) {
        if (m_state != kStateOpen)
            throw SocketError(kWrongState, source, kWrongStateText);
        if (PendingBytes() == 0)
            return;
    } else if (m_state != kStateConnected && m_state != kStateClosing && (peek || !m_acceptHolder)) {
        // After the peer's close (state 8) the bytes it sent before are still the
        // listener's to fetch, not lost.
        throw SocketError(kWrongState, source, kWrongStateText);
    }

    std::optional<int32_t> limit;
    if (maxLen) {
        if (maxLen->IsNumeric()) {
            const double value = maxLen->ToNumber();
            if (value < 0)
                throw SocketError(kBadArgument, source, kOutOfRangeText);
            const auto rounded = maxLen->ToInt32Rounded();
            limit = rounded ? static_cast<int32_t>(*rounded) : std::numeric_limits<int32_t>::max();
        } else {
            limit = IsTcp() ? Count(m_receiveBuffer.size()) : PendingBytes();
        }
    }
    RecvData(data, peek, varType, limit);
}

int32_t CSocketDriver::RecvData(DataValue &data, bool peek, const std::optional<DataValue> &varType,
                                const std::optional<int32_t> &maxLen)
{
    const char *source = "CSocketDriver.RecvData";
    const int32_t available = IsTcp() ? Count(m_receiveBuffer.size()) : PendingBytes();

    int32_t kind = DataValue::ByteArray;
    if (!data.IsEmpty()) {
        kind = data.ValueKind();
    } else if (varType) {
        const auto code = varType->ToInt32Rounded();
        if (!code)
            throw SocketError(kBadVariantType, source, kBadVariantTypeText);
        kind = static_cast<int32_t>(*code);
    }

    int32_t error = 0;
    int32_t taken = 0;
    if (kind == DataValue::String || kind == DataValue::ByteArray) {
        const auto setEmpty = [&] {
            data = kind == DataValue::String ? DataValue::FromString({}) : DataValue::FromBytes({});
        };
        int32_t count = available;
        if (!maxLen) {
            if (available == 0) {
                setEmpty();
                return 0;
            }
        } else {
            if (available == 0 || *maxLen == 0) {
                setEmpty();
                if (!IsTcp()) {
                    DiscardDatagram();
                    throw PlatformError(kMessageTooLong, source);
                }
                return 0;
            }
            count = std::min(available, *maxLen);
        }
        if (IsTcp() && !peek && kind == DataValue::ByteArray) {
            // The received bytes themselves become the value, without a copy.
            data = DataValue::FromSharedBytes(m_receiveBuffer.take(static_cast<size_t>(count)));
            ResumeReceiving();
            return count;
        }
        auto bytes = FetchData(static_cast<size_t>(count), peek, error);
        if (kind == DataValue::String)
            data = DataValue::FromString(std::string(bytes.begin(), bytes.end()));
        else
            data = DataValue::FromBytes(std::move(bytes));
        taken = count;
    } else {
        const size_t size = DataValue::FixedSize(kind);
        if (size == 0)
            throw SocketError(kBadVariantType, source, kBadVariantTypeText);
        if (static_cast<size_t>(available) < size)
            return 0;
        const auto bytes = FetchData(size, peek, error);
        data = *DataValue::FromImage(kind, bytes.data(), bytes.size());
        taken = static_cast<int32_t>(size);
    }
    if (error != 0)
        throw PlatformError(error, source);
    return taken;
}

DataValue::Bytes CSocketDriver::FetchData(size_t count, bool peek, int32_t &error)
{
    if (IsTcp()) {
        if (peek)
            return {m_receiveBuffer.data(), m_receiveBuffer.data() + count};
        DataValue::Bytes bytes = *m_receiveBuffer.take(count);
        ResumeReceiving();
        return bytes;
    }
    DataValue::Bytes bytes(count, 0);
    socklayer::SocketAddress sender;
    if (HeldDatagramWaiting()) {
        const size_t size = static_cast<size_t>(m_held->size);
        std::copy_n(m_datagramBuffer.data(), std::min(count, size), bytes.begin());
        sender = m_held->sender;
        if (count < size)
            error = kMessageTooLong;
        if (!peek) {
            m_held->taken = true;
            ReleaseHeldDatagram();
        }
    } else {
        const int32_t received =
            socklayer::RecvFrom(m_socketHandle, bytes.data(), static_cast<int32_t>(count), peek, &sender);
        if (received == socklayer::kSocketError)
            error = socklayer::LastError();
    }
    if (sender.address != m_senderAddress) {
        m_senderAddress = sender.address;
        m_senderText = socklayer::InetNtoa(sender.address);
    }
    m_remotePort = sender.port;
    m_remoteHostIp = m_senderText;
    return bytes;
}
