// First: Windows' headers define the FD_ names as macros.
#include "SocketLayer.h"

#include "MachineAddress.h"
#include "NativeAddress.h"
#include "SocketErrors.h"
#include "Win32Lookups.h"
#include "Win32Readiness.h"

#include <ws2tcpip.h>

#include <cstring>
#include <map>
#include <string>

namespace socklayer::win32 {

namespace {

// Look-up stamps have the top bit, which socket stamps never reach.
constexpr uint64_t kLookupStamp = uint64_t{1} << 63;

struct LookupEntry {
    HANDLE task = nullptr;
    std::shared_ptr<IMessagePoster> poster;
    uint32_t msg = 0;
    bool done = false;
};

struct LookupState {
    std::map<int32_t, LookupEntry> lookups;
    int32_t nextLookup = 1;
};

LookupState &State()
{
    static LookupState state;
    return state;
}

} // namespace

void OnLookupNotice(WPARAM wParam, LPARAM lParam)
{
    const HANDLE task = reinterpret_cast<HANDLE>(wParam);
    for (auto &[handle, lookup] : State().lookups) {
        if (lookup.task != task || lookup.done)
            continue;
        lookup.done = true;
        Message m;
        m.msg = lookup.msg;
        m.wParam = handle;
        m.lParam = WSAGETASYNCERROR(lParam) << 16;
        m.stamp = kLookupStamp | static_cast<uint32_t>(handle);
        lookup.poster->Post(m);
        return;
    }
}

bool IsLookupStamp(uint64_t stamp) { return (stamp & kLookupStamp) != 0; }

bool ClaimLookup(uint64_t stamp)
{
    // A cancelled look-up is gone from the table already.
    return State().lookups.erase(static_cast<int32_t>(stamp & 0x7FFFFFFFu)) == 1;
}

void CancelAllLookups()
{
    LookupState &s = State();
    for (auto &[handle, lookup] : s.lookups)
        if (!lookup.done)
            ::WSACancelAsyncRequest(lookup.task);
    s.lookups.clear();
}

} // namespace socklayer::win32

namespace socklayer {

using namespace win32;

int32_t AsyncGetHostByName(std::shared_ptr<IMessagePoster> poster, uint32_t msg, std::string name, void *buffer,
                           int32_t bufferLength)
{
    LookupState &s = State();
    const HWND window = LayerWindow();
    if (!window) {
        ::WSASetLastError(sockerr::NoBufferSpace);
        return 0;
    }
    const HANDLE task =
        ::WSAAsyncGetHostByName(window, kLookupNotice, name.c_str(), static_cast<char *>(buffer), bufferLength);
    if (!task)
        return 0;
    const int32_t handle = s.nextLookup++;
    if (s.nextLookup > 0x7FFFFFFF - 1)
        s.nextLookup = 1;
    s.lookups[handle] = LookupEntry{task, std::move(poster), msg, false};
    return handle;
}

int32_t CancelAsyncRequest(int32_t lookupHandle)
{
    LookupState &s = State();
    const auto it = s.lookups.find(lookupHandle);
    if (it == s.lookups.end())
        return Fail(sockerr::InvalidArgument);
    if (!it->second.done)
        ::WSACancelAsyncRequest(it->second.task);
    s.lookups.erase(it);
    return 0;
}

int32_t GetHostByName(std::string_view name, uint32_t *address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *result = nullptr;
    const std::string text(name);
    // Windows' getaddrinfo fails with the Windows Sockets numbers themselves.
    if (const int rc = ::getaddrinfo(text.c_str(), nullptr, &hints, &result); rc != 0) {
        ::WSASetLastError(rc);
        return rc;
    }
    *address = reinterpret_cast<const sockaddr_in *>(result->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(result);
    return 0;
}

int32_t GetHostName(std::string *name)
{
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) == SOCKET_ERROR)
        return FailLast();
    *name = buffer;
    return 0;
}

int32_t GetMachineAddress(uint32_t *address)
{
    if (const int error = machineaddress::Find(address); error != 0)
        return Fail(error);
    return 0;
}

} // namespace socklayer
