#include "Win32Readiness.h"

#include "NativeAddress.h"
#include "SocketErrors.h"
#include "Win32Lookups.h"

#include <map>
#include <span>
#include <utility>

namespace socklayer::win32 {

namespace {

constexpr UINT_PTR kAcceptRetryTimer = 1;
constexpr UINT kAcceptRetryMs = 250;
constexpr wchar_t kWindowClass[] = L"NivalisSockets";

struct ReadinessState {
    HWND window = nullptr;
    std::map<int32_t, SocketEntry> sockets;
    uint64_t nextStamp = 1;
};

ReadinessState &State()
{
    static ReadinessState state;
    return state;
}

void OnSocketNotice(WPARAM wParam, LPARAM lParam)
{
    const int32_t h = static_cast<int32_t>(wParam);
    SocketEntry *entry = Find(h);
    if (!entry || !entry->selection)
        return;
    const int32_t event = WSAGETSELECTEVENT(lParam);
    const int32_t error = WSAGETSELECTERROR(lParam);
    if (event == FD_READ && entry->readHeld) {
        entry->readMissed = true;
        return;
    }
    if (event == FD_ACCEPT && entry->acceptHeld) {
        entry->acceptMissed = true;
        return;
    }
    if (event == FD_WRITE && entry->kind == SocketKind::Datagram && !std::exchange(entry->sendBlocked, false))
        return;
    // Straight to the owner, as Windows hands the notice to the window: the handler may
    // close the socket and so erase the entry, which the copied poster outlives.
    const std::shared_ptr<IMessagePoster> poster = entry->selection->poster;
    const Message record = RecordOf(h, *entry, event, error);
    poster->PostFromLoop(std::span<const Message>(&record, 1));
}

LRESULT CALLBACK LayerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kSocketNotice: OnSocketNotice(wParam, lParam); return 0;
    case kLookupNotice: OnLookupNotice(wParam, lParam); return 0;
    case WM_TIMER:
        if (wParam == kAcceptRetryTimer) {
            ::KillTimer(window, kAcceptRetryTimer);
            ReleaseHeldAccepts();
        }
        return 0;
    default: return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

int32_t NativeEvents(int32_t events) { return events & FD_ALL_EVENTS; }

} // namespace

HWND LayerWindow()
{
    ReadinessState &s = State();
    if (s.window)
        return s.window;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &LayerWindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass);
    s.window = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    return s.window;
}

SocketEntry *Find(int32_t h)
{
    auto &sockets = State().sockets;
    const auto it = sockets.find(h);
    return it == sockets.end() ? nullptr : &it->second;
}

SocketEntry &Enter(int32_t h, SocketKind kind)
{
    ReadinessState &s = State();
    SocketEntry entry;
    entry.stamp = s.nextStamp++;
    entry.kind = kind;
    return s.sockets[h] = entry;
}

void Forget(int32_t h)
{
    ::WSAAsyncSelect(native::Of(h), LayerWindow(), 0, 0);
    State().sockets.erase(h);
}

Message RecordOf(int32_t h, const SocketEntry &entry, int32_t event, int32_t error)
{
    Message m;
    m.msg = entry.selection ? entry.selection->msg : 0;
    m.wParam = h;
    m.lParam = (event & 0xFFFF) | (error << 16);
    m.stamp = entry.stamp;
    return m;
}

void Forward(int32_t h, const SocketEntry &entry, int32_t event, int32_t error)
{
    if (entry.selection)
        entry.selection->poster->Post(RecordOf(h, entry, event, error));
}

void HoldAccepts(SocketEntry &listener)
{
    listener.acceptHeld = true;
    ::SetTimer(LayerWindow(), kAcceptRetryTimer, kAcceptRetryMs, nullptr);
}

void ReleaseHeldAccepts()
{
    for (auto &[h, entry] : State().sockets) {
        if (!entry.acceptHeld)
            continue;
        entry.acceptHeld = false;
        if (std::exchange(entry.acceptMissed, false))
            Forward(h, entry, FD_ACCEPT, 0);
    }
}

} // namespace socklayer::win32

namespace socklayer {

using namespace win32;

int32_t AsyncSelect(int32_t h, IEventLoop &, std::shared_ptr<IMessagePoster> poster, uint32_t msg, int32_t events)
{
    SocketEntry *entry = Find(h);
    if (!entry)
        return Fail(sockerr::NotASocket);
    if (events != 0 && !poster)
        return Fail(sockerr::InvalidArgument);
    const HWND window = LayerWindow();
    if (!window)
        return Fail(sockerr::NoBufferSpace);
    if (events == 0) {
        entry->selection.reset();
        if (::WSAAsyncSelect(native::Of(h), window, 0, 0) == SOCKET_ERROR)
            return FailLast();
        return 0;
    }
    entry->selection = Selection{std::move(poster), msg, events};
    if (::WSAAsyncSelect(native::Of(h), window, kSocketNotice, NativeEvents(events)) == SOCKET_ERROR) {
        entry->selection.reset();
        return FailLast();
    }
    return 0;
}

void RearmRead(int32_t h)
{
    SocketEntry *entry = Find(h);
    if (!entry)
        return;
    entry->readHeld = false;
    const bool missed = std::exchange(entry->readMissed, false);
    // An FD_READ left unanswered is not posted again by Winsock until a receive; the
    // layer posts it itself while bytes wait.
    u_long waiting = 0;
    ::ioctlsocket(native::Of(h), FIONREAD, &waiting);
    if (missed || waiting > 0)
        Forward(h, *entry, FD_READ, 0);
}

bool IsCurrent(const Message &message)
{
    if (message.stamp == 0)
        return true;
    if (IsLookupStamp(message.stamp))
        return ClaimLookup(message.stamp);
    const SocketEntry *entry = Find(message.wParam);
    return entry && entry->stamp == message.stamp;
}

} // namespace socklayer
