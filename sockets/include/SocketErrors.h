#pragma once

// Every error number the socket library and its users write: the Windows Sockets numbers
// with their Windows names and English texts, and the subsystem's own numbers. One table,
// from which the named constants and GetErrorDescription's texts are made. The numbers are
// Windows' own, on every platform, since callers compare them.

#include <cstdint>

// X(number, constant, Windows name, text). A number Windows reports without a text of its
// own has nullptr and reads as "Unknown error.".
// clang-format off
#define NIVALIS_SOCKET_ERRORS(X)                                                                      \
    X(87, InvalidParameter, "WSA_INVALID_PARAMETER", nullptr)                                         \
    X(10004, Interrupted, "WSAEINTR", "Interrupted function call.")                                   \
    X(10013, AccessDenied, "WSAEACCES", "Permission denied.")                                         \
    X(10014, BadAddress, "WSAEFAULT", "Bad address.")                                                 \
    X(10022, InvalidArgument, "WSAEINVAL", "Invalid argument.")                                       \
    X(10024, TooManyOpenFiles, "WSAEMFILE", "Too many open files.")                                   \
    X(10035, WouldBlock, "WSAEWOULDBLOCK", "Resource temporarily unavailable.")                       \
    X(10036, InProgress, "WSAEINPROGRESS", "Operation now in progress.")                              \
    X(10037, AlreadyInProgress, "WSAEALREADY", "Operation already in progress.")                      \
    X(10038, NotASocket, "WSAENOTSOCK", "Socket operation on nonsocket.")                             \
    X(10039, DestinationRequired, "WSAEDESTADDRREQ", "Destination address required.")                 \
    X(10040, MessageTooLong, "WSAEMSGSIZE", "Message too long.")                                      \
    X(10041, WrongProtocolType, "WSAEPROTOTYPE", "Protocol wrong type for socket.")                   \
    X(10042, BadProtocolOption, "WSAENOPROTOOPT", "Bad protocol option.")                             \
    X(10043, ProtocolNotSupported, "WSAEPROTONOSUPPORT", "Protocol not supported.")                   \
    X(10044, SocketTypeNotSupported, "WSAESOCKTNOSUPPORT", "Socket type not supported.")              \
    X(10045, OperationNotSupported, "WSAEOPNOTSUPP", "Operation not supported.")                      \
    X(10046, ProtocolFamilyNotSupported, "WSAEPFNOSUPPORT", "Protocol family not supported.")         \
    X(10047, AddressFamilyNotSupported, "WSAEAFNOSUPPORT",                                            \
      "Address family not supported by protocol family.")                                             \
    X(10048, AddressInUse, "WSAEADDRINUSE", "Address already in use.")                                \
    X(10049, AddressNotAvailable, "WSAEADDRNOTAVAIL", "Cannot assign requested address.")             \
    X(10050, NetworkDown, "WSAENETDOWN", "Network is down.")                                          \
    X(10051, NetworkUnreachable, "WSAENETUNREACH", "Network is unreachable.")                         \
    X(10052, NetworkReset, "WSAENETRESET", "Network dropped connection on reset.")                    \
    X(10053, ConnectionAborted, "WSAECONNABORTED", "Software caused connection abort.")               \
    X(10054, ConnectionReset, "WSAECONNRESET", "Connection reset by peer.")                           \
    X(10055, NoBufferSpace, "WSAENOBUFS", "No buffer space available.")                               \
    X(10056, AlreadyConnected, "WSAEISCONN", "Socket is already connected.")                          \
    X(10057, NotConnected, "WSAENOTCONN", "Socket is not connected.")                                 \
    X(10058, AfterShutdown, "WSAESHUTDOWN", "Cannot send after socket shutdown.")                     \
    X(10060, TimedOut, "WSAETIMEDOUT", "Connection timed out.")                                       \
    X(10061, ConnectionRefused, "WSAECONNREFUSED", "Connection refused.")                             \
    X(10062, TooManyLinks, "WSAELOOP", nullptr)                                                       \
    X(10063, NameTooLong, "WSAENAMETOOLONG", nullptr)                                                 \
    X(10064, HostDown, "WSAEHOSTDOWN", nullptr)                                                       \
    X(10065, HostUnreachable, "WSAEHOSTUNREACH", "No route to host.")                                 \
    X(10067, TooManyProcesses, "WSAEPROCLIM", "Too many processes.")                                  \
    X(10091, SystemNotReady, "WSASYSNOTREADY", "Network subsystem is unavailable.")                   \
    X(10092, VersionNotSupported, "WSAVERNOTSUPPORTED", "Winsock.dll version out of range.")          \
    X(10093, NotInitialised, "WSANOTINITIALISED", "Successful WSAStartup not yet performed.")         \
    X(11001, HostNotFound, "WSAHOST_NOT_FOUND", "Host not found.")                                    \
    X(11002, TryAgain, "WSATRY_AGAIN", "Nonauthoritative host not found.")                            \
    X(11003, NoRecovery, "WSANO_RECOVERY", "This is a nonrecoverable error.")                         \
    X(11004, NoData, "WSANO_DATA", "Valid name, no data record of requested type.")

// The subsystem's own numbers: runtime failures and the socket object's rule violations.
// Their texts belong to the places that raise them and never pass through
// GetErrorDescription. X(number, constant)
#define NIVALIS_SOCKET_OWN_ERRORS(X)                                                                  \
    X(6, Overflow)                                                                                    \
    X(7, OutOfMemory)                                                                                 \
    X(40006, WrongState)                                                                              \
    X(40014, BadArgument)                                                                             \
    X(40018, BadVariantType)                                                                          \
    X(40020, InvalidOperation)
// clang-format on

namespace sockerr {

// sockerr::WouldBlock and so on. Plain constants, since the numbers travel as int32_t
// through the Windows-shaped calls and events.
enum : int32_t {
#define NIVALIS_SOCKET_ERROR_CONSTANT(number, constant, ...) constant = number,
    NIVALIS_SOCKET_ERRORS(NIVALIS_SOCKET_ERROR_CONSTANT) NIVALIS_SOCKET_OWN_ERRORS(NIVALIS_SOCKET_ERROR_CONSTANT)
#undef NIVALIS_SOCKET_ERROR_CONSTANT
};

// The English text of a Windows Sockets number, nullptr when the table has none. In the
// header so that programs without the socket library (nivalisx) describe their numbers
// with the same words.
constexpr const char *Text(int32_t number)
{
    switch (number) {
#define NIVALIS_SOCKET_ERROR_CASE(value, constant, name, text)                                                         \
    case value: return text;
        NIVALIS_SOCKET_ERRORS(NIVALIS_SOCKET_ERROR_CASE)
#undef NIVALIS_SOCKET_ERROR_CASE
    default: return nullptr;
    }
}

} // namespace sockerr
