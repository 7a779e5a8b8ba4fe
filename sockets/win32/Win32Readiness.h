#pragma once

// Readiness on Windows: the layer's hidden message-only window, to which Winsock posts
// WSAAsyncSelect notices and look-up completions, and the table of the layer's sockets
// that turns each notice into a record for the poster the socket was selected with.
// The table stamps every socket, so that notices of a closed socket whose handle came
// back are dropped. UI thread only: Winsock posts to the window of that thread.

#include "SocketLayer.h"

#include <winsock2.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace socklayer::win32 {

constexpr UINT kSocketNotice = WM_USER + 1;
constexpr UINT kLookupNotice = WM_USER + 2;

struct Selection {
    std::shared_ptr<IMessagePoster> poster;
    uint32_t msg = 0;
    int32_t events = 0;
};

struct SocketEntry {
    uint64_t stamp = 0;
    SocketKind kind = SocketKind::Stream;
    std::optional<Selection> selection;
    bool readHeld = false;
    bool readMissed = false;
    bool acceptHeld = false;
    bool acceptMissed = false;
    // A datagram socket reports FD_WRITE only after a send that would have blocked, as
    // the interface says; Winsock also posts one when the socket is selected.
    bool sendBlocked = false;
};

// The window, made on first need; nullptr when it cannot be made.
HWND LayerWindow();

// The entry of one of the layer's sockets, or nullptr.
SocketEntry *Find(int32_t h);
// Enters a new socket with a fresh stamp and gives its entry.
SocketEntry &Enter(int32_t h, SocketKind kind);
// Stops the notices of h and forgets it; afterwards notices already posted for it are
// dropped.
void Forget(int32_t h);

// The record of one event of h.
Message RecordOf(int32_t h, const SocketEntry &entry, int32_t event, int32_t error);
// Queues one event of h to its poster, if it is selected.
void Forward(int32_t h, const SocketEntry &entry, int32_t event, int32_t error);

// An accept failed for want of handles or memory: FD_ACCEPT of the listener waits until
// ReleaseHeldAccepts, which a closed socket or a quarter of a second brings.
void HoldAccepts(SocketEntry &listener);
void ReleaseHeldAccepts();

} // namespace socklayer::win32
