#include "HostNameLookup.h"
#include "SocketErrors.h"

#include "SocketLayer.h"
#include "modSocketDriver.h"

namespace {

constexpr int32_t kNoData = sockerr::NoData;

} // namespace

HostNameLookup::HostNameLookup() : m_buffer(std::make_unique<uint8_t[]>(socklayer::kHostEntryBufferSize)) {}

HostNameLookup::~HostNameLookup() { Cancel(); }

int32_t HostNameLookup::Start(const std::string &name, Done done)
{
    Cancel();
    const int32_t handle = modSocketDriver::RegisterResolution(name, m_buffer.get(), this);
    if (handle == 0)
        return socklayer::LastError();
    m_handle = handle;
    m_done = std::move(done);
    return 0;
}

void HostNameLookup::Cancel()
{
    if (m_handle == 0)
        return;
    // After the cancel the worker no longer writes into the block and the completion,
    // even one already posted, is not delivered.
    socklayer::CancelAsyncRequest(m_handle);
    modSocketDriver::UnregisterResolution(m_handle);
    m_handle = 0;
    m_done = nullptr;
}

int32_t HostNameLookup::WndProc(int32_t, uint32_t uMsg, int32_t wParam, int32_t lParam)
{
    if (uMsg != modSocketDriver::LookupDoneMessage || wParam != m_handle || m_handle == 0)
        return 0;
    modSocketDriver::UnregisterResolution(m_handle);
    m_handle = 0;
    int32_t error = modSocketDriver::HiWord(lParam);
    uint32_t address = 0;
    if (error == 0) {
        address = socklayer::FirstHostEntryAddress(m_buffer.get());
        // A name with no IPv4 address is a failed look-up, not a way to 255.255.255.255.
        if (address == socklayer::kInaddrNone)
            error = kNoData;
    }
    // The handler may start the next look-up, which replaces m_done.
    const Done done = std::exchange(m_done, nullptr);
    if (done)
        done(error, address);
    return 0;
}
