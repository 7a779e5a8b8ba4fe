#pragma once

#include <cstdint>

// What the dispatcher needs of a socket object: the one entry through which
// notifications reach it. CSocketDriver implements it. The dispatcher's tables hold
// non-owning pointers; the AcceptList owns its holders through shared pointers of
// this type, hence the public virtual destructor.
class ISocketOwner {
public:
    virtual ~ISocketOwner() = default;

    // Called with the four values of the notification unchanged: hwnd is the
    // notification sink's id, uMsg LookupDoneMessage or SocketEventMessage
    // (modSocketDriver.h), wParam the look-up or socket handle, lParam the event
    // (low 16 bits) and error (high 16 bits).
    virtual int32_t WndProc(int32_t hwnd, uint32_t uMsg, int32_t wParam, int32_t lParam) = 0;
};
