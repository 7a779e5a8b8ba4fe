#pragma once

// The process-wide half of the socket subsystem: the library's start and stop,
// counted over live socket objects; the notification sink, alive from the first
// registered socket to the last; the handle tables and the dispatcher that hands
// each notification to its owner's WndProc; the AcceptList; small helpers.
// Everything here runs on the UI thread.
//
// Usage notes for CSocketDriver:
//  - Construction calls InitiateProcesses(), destruction FinalizeProcesses().
//  - A created socket is registered with RegisterSocket(h, this, true), which also
//    starts readiness reporting; an accept holder registers with requestEvents false
//    (the accepted socket inherits the listening socket's reporting in the socket layer).
//  - RegisterResolution(name, LookupBuffer, this) gives the look-up handle, or 0
//    with socklayer::LastError() telling why. Cancel with
//    socklayer::CancelAsyncRequest(handle) followed by UnregisterResolution(handle).
//    The completion's address is socklayer::FirstHostEntryAddress(LookupBuffer).
//  - RegisterAccept(h) calls the factory installed with SetAcceptHolderFactory,
//    which must create a CSocketDriver, call its Accept(h) and return it; the
//    AcceptList then owns it (no factory: SocketError 10045; a factory that gives
//    nullptr: 7 "Out of memory"; a factory's own exception passes through, with
//    nothing entered). GetAcceptSocket hands out a shared owner, so the
//    accepting object keeps the holder alive after UnregisterAccept until it lets
//    its pointer go (Accept, step "release the holder").
//  - An exception raised by WndProc is caught by the dispatcher and goes no further.

#include "ErrorTexts.h"
#include "HandleTable.h"
#include "ISocketOwner.h"
#include "SocketError.h"
#include "SocketLayer.h"
#include "EventLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace modSocketDriver {

// The notification messages, as the socket layer posts them: a look-up done, a
// readiness event.
constexpr uint32_t LookupDoneMessage = socklayer::kLookupDoneMessage;
constexpr uint32_t SocketEventMessage = socklayer::kSocketEventMessage;
// Readiness events asked for: read, write, accept, connect and close.
constexpr int32_t RequestedEvents = socklayer::FD_ALL_EVENTS;

// Library life --------------------------------------------------------------------
int32_t InitiateProcesses();
int32_t FinalizeProcesses();

// Sockets ---------------------------------------------------------------------------
bool RegisterSocket(int32_t socketHandle, ISocketOwner *owner, bool requestEvents);
void UnregisterSocket(int32_t socketHandle);
bool IsSocketRegistered(int32_t socketHandle);
void ChangeSocketOwner(int32_t socketHandle, ISocketOwner *newOwner);

// Host-name look-ups ----------------------------------------------------------------
// buffer: socklayer::kHostEntryBufferSize bytes owned by the caller, aligned for a
// pointer (any new[]/malloc block is).
int32_t RegisterResolution(const std::string &hostName, void *buffer, ISocketOwner *owner);
void UnregisterResolution(int32_t lookupHandle);

// Accepted connections ----------------------------------------------------------------
using AcceptHolderFactory = std::function<std::shared_ptr<ISocketOwner>(int32_t socketHandle)>;
// Gives back the factory it replaces.
AcceptHolderFactory SetAcceptHolderFactory(AcceptHolderFactory factory);
void RegisterAccept(int32_t socketHandle);
bool IsAcceptRegistered(int32_t socketHandle);
std::shared_ptr<ISocketOwner> GetAcceptSocket(int32_t socketHandle);
void UnregisterAccept(int32_t socketHandle);

// Notification window -------------------------------------------------------------------
int32_t CreateSocketMessageWindow();
int32_t DestroySocketMessageWindow();
// The sink's id, 0 while there is none.
int32_t NotificationWindow();
// Posts a record to the sink as the socket layer does; false when there is no sink.
bool PostNotification(uint32_t msg, int32_t wParam, int32_t lParam);

// Dispatcher life ---------------------------------------------------------------------
void BuildDispatcher();
bool AttachDispatcher(int32_t window);
bool DetachDispatcher();
void ReleaseDispatcher();

// Helpers -----------------------------------------------------------------------------
int32_t LoWord(int32_t value);
int32_t HiWord(int32_t value);
int32_t IntegerToUnsigned(int16_t value);
// Raises SocketError 6 ("Overflow") outside 0..65535.
int16_t UnsignedToInteger(int32_t value);
std::string StringFromPointer(const char *text);

// Plumbing and inspection -----------------------------------------------------------------
// The event loop the sink and the readiness watches are made on; by default the
// platform's own loop (socklayer::CreatePlatformEventLoop), which the program runs with
// EventLoop().ProcessEvents(). Qt programs choose Qt's loop (qtbridge::UseQtEventLoop).
// Set it before the first socket is registered.
void SetEventLoop(std::shared_ptr<socklayer::IEventLoop> loop);
bool HasEventLoop();
socklayer::IEventLoop &EventLoop();
const HandleTable &SocketTable();
const HandleTable &ResolutionTable();
int32_t UserCount();
bool Started();

} // namespace modSocketDriver
