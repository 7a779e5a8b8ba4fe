// Binding, the datagram path and the data-transfer methods both protocols share.
#include "CSocketDriver.h"

#include "CSocketDriverTexts.h"
#include "modSocketDriver.h"
#include "posix/posixsock.h"

#include <algorithm>
#include <limits>

using namespace CSocketDriverTexts;

namespace {

constexpr int32_t kAddressFamilyNotSupported = 10047;
constexpr int32_t kMessageTooLong = 10040;
constexpr int32_t kWouldBlock = 10035;

SocketError PlatformError(int32_t number, const char *source)
{
    return SocketError(number, source, modSocketDriver::GetErrorDescription(number));
}

} // namespace

void CSocketDriver::Bind(const std::optional<DataValue> &LocalPort, const std::optional<DataValue> &LocalIP)
{
    if (m_State != StateClosed)
        throw SocketError(kInvalidOperation, "CSocketDriver.Bind", kInvalidOperationText);
    if (BindInternal(LocalPort, LocalIP))
        m_State = StateOpen;
}

bool CSocketDriver::BindInternal(const std::optional<DataValue> &port, const std::optional<DataValue> &address)
{
    if (m_State == StateOpen)
        return true;

    int32_t portNumber = m_LocalPort;
    if (port) {
        if (!port->isNumeric())
            throw SocketError(kBadVariantType, "CSocketDriver.BindInternal", kBadVariantTypeText);
        const auto value = port->toInt32Rounded();
        if (!value || *value < 0 || *value > 65535)
            throw SocketError(kBadArgument, "CSocketDriver.BindInternal", kOutOfRangeText);
        portNumber = static_cast<int32_t>(*value);
    }

    std::string addressText = "0.0.0.0";
    if (address) {
        addressText = address->toText();
        if (addressText.empty())
            addressText = GetLocalIP();
    }
    const HostAddress local = GetHostAddress(addressText);
    if (local.error != 0)
        throw SocketError(kBadArgument, "CSocketDriver.BindInternal", kInvalidArgumentText);

    if (!SocketExists())
        return false;
    if (posixsock::Bind(m_SocketHandle, {local.address, static_cast<uint16_t>(portNumber)}) == posixsock::kSocketError)
        throw PlatformError(posixsock::LastError(), "CSocketDriver.BindInternal");
    m_LocalIP = local.text;
    if (portNumber != 0) {
        m_LocalPort = portNumber;
    } else {
        const int32_t bound = GetBoundPort(m_SocketHandle);
        if (bound == -1)
            throw PlatformError(posixsock::LastError(), "CSocketDriver.BindInternal");
        m_BoundPort = bound;
    }
    return true;
}

void CSocketDriver::SendData(const DataValue &data)
{
    if (IsTcp()) {
        if (m_State != StateConnected)
            throw SocketError(kWrongState, "CSocketDriver.SendData", kWrongStateText);
    } else {
        if (!SocketExists())
            return;
        if (!BindInternal())
            return;
        m_State = StateOpen;
    }

    const auto image = data.toBytes();
    if (!image)
        throw SocketError(kBadVariantType, "CSocketDriver.SendData", kBadVariantTypeText);
    if (image->empty())
        return;
    if (!m_SendBuffer.empty()) {
        m_SendBuffer.append(image->data(), image->size());
        return;
    }
    m_SendBuffer.append(image->data(), image->size());
    FlushSendBuffer();
}

void CSocketDriver::SendBufferedDataUDP()
{
    const HostAddress remote = GetHostAddress(m_RemoteHost);
    if (remote.error != 0) {
        m_SendBuffer.clear();
        if (remote.error == kAddressFamilyNotSupported)
            throw PlatformError(kAddressFamilyNotSupported, "CSocketDriver.SendBufferedDataUDP");
        throw SocketError(kBadArgument, "CSocketDriver.SendBufferedDataUDP", kInvalidArgumentText);
    }
    const posixsock::SocketAddress destination{remote.address, static_cast<uint16_t>(m_RemotePort)};
    // The datagram leaves straight from the queue's storage; the queue is emptied
    // whatever sendto says, since a datagram is never retried.
    const int32_t sent = posixsock::SendTo(m_SocketHandle, m_SendBuffer.data(),
                                           static_cast<int32_t>(m_SendBuffer.size()), destination);
    const int32_t error = sent == posixsock::kSocketError ? posixsock::LastError() : 0;
    m_SendBuffer.clear();
    if (sent == posixsock::kSocketError)
        ReportError(error, "CSocketDriver.SendBufferedDataUDP");
}

// A datagram the handler did not take is dropped after it returns, so that the next
// one raises its own event. One the handler did take is not followed by a discard:
// the datagram queued behind it was never offered to anyone and is left for the
// FD_READ that the fetch re-armed.
void CSocketDriver::OnDatagramArrival()
{
    const int32_t handle = m_SocketHandle;
    const uint64_t generation = m_socketGeneration;
    m_datagramTaken = false;
    const int32_t pending = PendingBytes();
    if (pending > 0 && m_listener)
        m_listener->DataArrival(pending);
    if (m_SocketHandle == handle && m_socketGeneration == generation && !m_datagramTaken)
        DiscardDatagram();
}

void CSocketDriver::DiscardDatagram()
{
    uint8_t scratch = 0;
    if (m_SocketHandle != -1)
        posixsock::Recv(m_SocketHandle, &scratch, 1, false);
    m_datagramTaken = true;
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
        if (m_State != StateOpen)
            throw SocketError(kWrongState, source, kWrongStateText);
        if (PendingBytes() == 0)
            return;
    } else if (m_State != StateConnected && (peek || !m_AcceptHolder)) {
        throw SocketError(kWrongState, source, kWrongStateText);
    }

    std::optional<int32_t> limit;
    if (maxLen) {
        if (maxLen->isNumeric()) {
            const double value = maxLen->toNumber();
            if (value < 0)
                throw SocketError(kBadArgument, source, kOutOfRangeText);
            const auto rounded = maxLen->toInt32Rounded();
            limit = rounded ? static_cast<int32_t>(*rounded) : std::numeric_limits<int32_t>::max();
        } else {
            limit = IsTcp() ? static_cast<int32_t>(m_ReceiveBuffer.size()) : PendingBytes();
        }
    }
    RecvData(data, peek, varType, limit);
}

int32_t CSocketDriver::RecvData(DataValue &data, bool peek, const std::optional<DataValue> &varType,
                                const std::optional<int32_t> &maxLen)
{
    const char *source = "CSocketDriver.RecvData";
    const int32_t available = IsTcp() ? static_cast<int32_t>(m_ReceiveBuffer.size()) : PendingBytes();

    int32_t kind = DataValue::ByteArray;
    if (!data.isEmpty()) {
        kind = data.kind();
    } else if (varType) {
        const auto code = varType->toInt32Rounded();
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
        auto bytes = FetchData(static_cast<size_t>(count), peek, error);
        if (kind == DataValue::String)
            data = DataValue::FromString(std::string(bytes.begin(), bytes.end()));
        else
            data = DataValue::FromBytes(std::move(bytes));
        taken = count;
    } else {
        const size_t size = DataValue::fixedSize(kind);
        if (size == 0)
            throw SocketError(kBadVariantType, source, kBadVariantTypeText);
        if (static_cast<size_t>(available) < size)
            return 0;
        const auto bytes = FetchData(size, peek, error);
        data = *DataValue::fromBytes(kind, bytes.data(), bytes.size());
        taken = static_cast<int32_t>(size);
    }
    if (error != 0)
        throw PlatformError(error, source);
    return taken;
}

std::vector<uint8_t> CSocketDriver::FetchData(size_t count, bool peek, int32_t &error)
{
    std::vector<uint8_t> bytes(count, 0);
    if (IsTcp()) {
        std::copy_n(m_ReceiveBuffer.data(), count, bytes.begin());
        if (!peek)
            m_ReceiveBuffer.consume(count);
        return bytes;
    }
    posixsock::SocketAddress sender;
    const int32_t received = posixsock::RecvFrom(m_SocketHandle, bytes.data(), static_cast<int32_t>(count), peek,
                                                 &sender);
    if (received == posixsock::kSocketError)
        error = posixsock::LastError();
    // A cut-off datagram has left the queue as well; only would-block leaves it there.
    if (!peek && error != kWouldBlock)
        m_datagramTaken = true;
    m_RemotePort = sender.port;
    m_RemoteHostIP = posixsock::InetNtoa(sender.address);
    return bytes;
}
