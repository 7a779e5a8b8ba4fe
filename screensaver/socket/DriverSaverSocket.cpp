#include "DriverSaverSocket.h"

#include "ErrorTexts.h"
#include "SocketLayer.h"
#include "modSocketDriver.h"

// The saver sets its control's Protocol with its own constant; the driver takes it as is.
static_assert(SaverSocket::kProtocolUdp == CSocketDriver::kProtocolUdp);

namespace {

SaverSocket::Failure ToFailure(const SocketError &error) { return {error.number, error.description}; }

} // namespace

DriverSaverSocket::DriverSaverSocket()
{
    try {
        m_driver = std::make_unique<CSocketDriver>(&m_listener);
    } catch (const SocketError &error) {
        throw ToFailure(error);
    }
}

// The look-up goes first (its completion must not reach a driver that is gone), then
// the driver, then its listener.
DriverSaverSocket::~DriverSaverSocket() = default;

void DriverSaverSocket::Listener::Error(int16_t Number, std::string &Description, int32_t, const std::string &,
                                        const std::string &, int32_t, bool &CancelDisplay)
{
    m_owner.RaiseError(Number, Description, &CancelDisplay);
}

void DriverSaverSocket::SetProtocol(int protocol)
{
    try {
        m_driver->SetProtocol(protocol);
    } catch (const SocketError &error) {
        throw ToFailure(error);
    }
}

void DriverSaverSocket::Bind()
{
    try {
        m_driver->Bind();
    } catch (const SocketError &error) {
        throw ToFailure(error);
    }
}

std::optional<std::string> DriverSaverSocket::MachineAddress() const
{
    try {
        return m_driver->LocalIP();
    } catch (const SocketError &) {
        return std::nullopt;
    }
}

void DriverSaverSocket::SendTo(const std::string &host, int port, const std::string &bytes)
{
    // A poll still waiting for its name when the next one goes out is dropped: by then
    // it counts as unanswered.
    m_lookup.Cancel();
    if (const uint32_t dotted = socklayer::InetAddr(host); dotted != socklayer::kInaddrNone) {
        SendToAddress(dotted, port, bytes);
        return;
    }
    // A name that does not resolve loses the datagram silently, as a failed send does.
    const int32_t error = m_lookup.Start(host, [this, port, bytes](int32_t failure, uint32_t address) {
        if (failure != 0)
            return;
        try {
            SendToAddress(address, port, bytes);
        } catch (const Failure &) {
        }
    });
    if (error != 0)
        throw Failure{error, modSocketDriver::GetErrorDescription(error)};
}

void DriverSaverSocket::SendToAddress(uint32_t address, int port, const std::string &bytes)
{
    const std::string dotted = socklayer::InetNtoa(address);
    try {
        m_driver->SetRemoteHost(dotted);
        m_driver->SetRemotePort(port);
        m_driver->SendData(DataValue::FromString(bytes));
    } catch (const SocketError &error) {
        throw ToFailure(error);
    }
    RaiseSent(dotted);
}

std::string DriverSaverSocket::GetData()
{
    DataValue data = DataValue::FromBytes({});
    try {
        m_driver->GetData(data);
    } catch (const SocketError &) {
        // A cut-off datagram still hands over what arrived; the caller checks its size.
    }
    const DataValue::Bytes &bytes = data.BytesValue();
    return std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

std::string DriverSaverSocket::RemoteHostIP() const { return m_driver->RemoteHostIP(); }

int DriverSaverSocket::RemotePort() const { return m_driver->RemotePort(); }

void DriverSaverSocket::CloseSck()
{
    m_lookup.Cancel();
    try {
        m_driver->CloseSck();
    } catch (const SocketError &) {
    }
}
