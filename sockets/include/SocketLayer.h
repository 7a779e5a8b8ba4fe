#pragma once

// The socket calls of the socket subsystem over non-blocking POSIX IPv4 sockets, in
// the shape the Windows Sockets calls have: a call that fails returns -1
// (kSocketError) and LastError() tells why, as a Windows Sockets error number
// (10004..11004). Everything here but the posting ends of the look-up service runs
// on the UI thread.
//
// Usage notes for the socket object:
//  - CreateSocket gives a non-blocking, close-on-exec descriptor; the handle is the
//    descriptor number. CloseSocket stops its readiness reporting first.
//  - Connect on a non-blocking socket fails with 10035 while the connect is under
//    way (as Windows does; errno's EINPROGRESS would read 10036). Completion, refusal
//    included, arrives as FD_CONNECT with SO_ERROR mapped, never synchronously.
//  - Readiness: AsyncSelect(h, loop, poster, kSocketEventMessage, FD_ALL_EVENTS) makes
//    the layer post (kSocketEventMessage, h, event | error << 16) records with Windows'
//    re-enabling rules:
//    FD_READ once, and again only after Recv/RecvFrom was called on h (so a datagram
//    socket reports each queued datagram once it is taken, and a stream socket keeps
//    reporting while bytes remain); FD_WRITE once after a connect completes or after
//    Accept, and again only after Send/SendTo failed with 10035 and space came free;
//    FD_ACCEPT again only after Accept was called; FD_CONNECT once; FD_CLOSE once,
//    when a peek or a Recv reads end-of-stream (error 0) or the connection fails
//    (10054 on a reset); without the peek for an owner that selected
//    kOwnerReceivesOnRead. After a Recv that filled its whole buffer the next FD_READ
//    of a stream socket comes without a peek, so it may find only the end, which the
//    Recv that follows it reports. A socket taken with Accept inherits the listening
//    socket's selection.
//  - An Accept that fails for want of descriptors or memory (10024, 10055) holds
//    FD_ACCEPT back until one of the layer's descriptors closes or a quarter of a
//    second has passed, rather than reporting the still-waiting connection again at
//    once, which would only fail again.
//  - Records for a descriptor that was closed (and perhaps handed out again) after
//    they were posted, and completions of cancelled look-ups, must be dropped: the
//    sink's handler calls IsCurrent() on every record before it acts on it.
//  - Recv/RecvFrom on a datagram longer than the buffer fill the buffer with the first
//    bytes and the sender, drop the rest (unless peeking) and fail with 10040.

#include "EventLoop.h"
#include "MaxUdpPayload.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace socklayer {

constexpr int32_t kSocketError = -1;
constexpr int32_t kInvalidSocket = -1;
constexpr uint32_t kInaddrNone = 0xFFFFFFFFu;
constexpr uint32_t kInaddrAny = 0;

// Readiness event codes and the mask of all five.
constexpr int32_t FD_READ = 1;
constexpr int32_t FD_WRITE = 2;
constexpr int32_t FD_ACCEPT = 8;
constexpr int32_t FD_CONNECT = 16;
constexpr int32_t FD_CLOSE = 32;
constexpr int32_t FD_ALL_EVENTS = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;
// Not an event: added to the events of AsyncSelect by an owner that receives on every
// FD_READ of a connected stream socket it is told of. Such an owner's receive finds
// the end of the stream or a failure as soon as a peek would, and reports it as
// FD_CLOSE, so the layer posts FD_READ without the peek that tells bytes from the
// end; an FD_READ may then turn out to be for the end alone. Accepted sockets
// inherit it with the rest of the selection.
constexpr int32_t kOwnerReceivesOnRead = 1 << 12;

// The notification messages of the socket object's dispatcher (modSocketDriver's
// LookupDoneMessage and SocketEventMessage): a look-up done, a readiness event.
constexpr uint32_t kLookupDoneMessage = 2048;
constexpr uint32_t kSocketEventMessage = 2049;

// Size of the caller's block that an asynchronous look-up writes its host entry into.
constexpr int32_t kHostEntryBufferSize = 1024;

// An IPv4 endpoint: address in network byte order (as inet_addr gives it), port in
// host order.
struct SocketAddress {
    uint32_t address = 0;
    uint16_t port = 0;
};

enum class SocketKind { Stream, Datagram };

// Socket options as 32-bit integers. MaxMessageSize is answered by the layer itself
// (kMaxUdpPayload for datagram sockets) and cannot be set.
enum class SocketOption { ReceiveBuffer, SendBuffer, Broadcast, MaxMessageSize, Error };

// Error numbers -----------------------------------------------------------------
int32_t LastError();
void SetLastError(int32_t number);

// Library life (WSAStartup / WSACleanup). Cleanup cancels every pending look-up
// without waiting for its worker.
int32_t Startup();
int32_t Cleanup();

// Socket calls --------------------------------------------------------------------
int32_t CreateSocket(SocketKind kind);
int32_t CloseSocket(int32_t h);
int32_t Bind(int32_t h, SocketAddress local);
int32_t Connect(int32_t h, SocketAddress remote);
int32_t Listen(int32_t h, int32_t backlog);
// Gives the new handle, or kInvalidSocket. peer may be null.
int32_t Accept(int32_t h, SocketAddress *peer);
// Give the count moved or kSocketError.
int32_t Send(int32_t h, const void *data, int32_t length);
// One send of several pieces in order (a gathering write), at most
// kMaxGatherPieces of them.
constexpr size_t kMaxGatherPieces = 64;
int32_t SendGather(int32_t h, const std::span<const uint8_t> *pieces, size_t count);
int32_t SendTo(int32_t h, const void *data, int32_t length, SocketAddress to);
int32_t Recv(int32_t h, void *buffer, int32_t length, bool peek);
// rearm false: FD_READ stays off after this receive until RearmRead(h), for an owner
// that holds what it received and wants nothing more reported meanwhile.
int32_t RecvFrom(int32_t h, void *buffer, int32_t length, bool peek, SocketAddress *from, bool rearm = true);
// Re-enables FD_READ as a receive does, without receiving: for an owner that left a
// reported FD_READ unanswered (its buffer was full, or it held a datagram).
void RearmRead(int32_t h);
// Ends the sending side of a stream socket (a half-close); 0 or kSocketError.
int32_t Shutdown(int32_t h);
int32_t GetSockName(int32_t h, SocketAddress *local);
int32_t GetPeerName(int32_t h, SocketAddress *peer);
int32_t GetOption(int32_t h, SocketOption option, int32_t *value);
int32_t SetOption(int32_t h, SocketOption option, int32_t value);
// FIONREAD: for a datagram socket the size of the first queued datagram.
int32_t PendingBytes(int32_t h, uint32_t *count);

// Addresses and names -------------------------------------------------------------
// inet_addr: "a.b.c.d", "a.b.c", "a.b" and "a", each part decimal, octal (leading 0)
// or hex (0x); anything else, and "255.255.255.255" itself, gives kInaddrNone.
uint32_t InetAddr(std::string_view text);
// Dotted text of an address in network byte order.
std::string InetNtoa(uint32_t address);
// Blocking look-up of the first IPv4 address of a name (dotted texts are accepted
// too). Gives 0, or the error number (also left in LastError()).
int32_t GetHostByName(std::string_view name, uint32_t *address);
// The host's own name; 0 or kSocketError.
int32_t GetHostName(std::string *name);
// The computer's LAN address as MachineAddress.h chooses it (never a look-up of the
// host's own name); 0 or kSocketError.
int32_t GetMachineAddress(uint32_t *address);

// Readiness -----------------------------------------------------------------------
// Starts (events != 0) or stops (events == 0) readiness reporting of h; 0 or
// kSocketError (10038 for a handle that is not an open socket of this layer).
int32_t AsyncSelect(int32_t h, IEventLoop &loop, std::shared_ptr<IMessagePoster> poster, uint32_t msg, int32_t events);

// True when the record should still be acted on; see the usage notes. Claims a
// look-up completion: call it once per delivered record.
bool IsCurrent(const Message &message);

// Asynchronous look-up --------------------------------------------------------------
// Resolves name on a worker thread, writes a host entry (a struct hostent whose
// pointers point into the block) into buffer, which must stay valid until the
// completion arrives or the look-up is cancelled, and posts (msg, handle,
// error << 16). Gives the look-up handle, or 0 with LastError() set.
int32_t AsyncGetHostByName(std::shared_ptr<IMessagePoster> poster, uint32_t msg, std::string name, void *buffer,
                           int32_t bufferLength);
// After it returns the worker no longer touches the buffer and no completion of the
// look-up is acted on. 0, or kSocketError (10022 for an unknown handle).
int32_t CancelAsyncRequest(int32_t lookupHandle);
// First address (network byte order) of the host entry in a completed look-up's
// block, kInaddrNone when it holds none.
uint32_t FirstHostEntryAddress(const void *buffer);

} // namespace socklayer
