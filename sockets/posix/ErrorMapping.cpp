#include "SocketLayer.h"
#include "ErrorMapping.h"
#include "SocketErrors.h"

#include <cerrno>
#include <netdb.h>

namespace socklayer {

namespace {
// Like WSAGetLastError, per thread: the look-up workers never disturb the UI
// thread's value.
thread_local int32_t lastError = 0;
} // namespace

int32_t LastError() { return lastError; }

void SetLastError(int32_t number) { lastError = number; }

int32_t ErrnoToWinsock(int errnoValue)
{
    switch (errnoValue) {
    case 0: return 0;
    case EINTR: return sockerr::Interrupted;
    case EPERM:
    case EACCES: return sockerr::AccessDenied;
    case EFAULT: return sockerr::BadAddress;
    case EINVAL: return sockerr::InvalidArgument;
    case EMFILE:
    case ENFILE: return sockerr::TooManyOpenFiles;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EAGAIN: return sockerr::WouldBlock;
    case EINPROGRESS: return sockerr::InProgress;
    case EALREADY: return sockerr::AlreadyInProgress;
    case EBADF:
    case ENOTSOCK: return sockerr::NotASocket;
    case EDESTADDRREQ: return sockerr::DestinationRequired;
    case EMSGSIZE: return sockerr::MessageTooLong;
    case EPROTOTYPE: return sockerr::WrongProtocolType;
    case ENOPROTOOPT: return sockerr::BadProtocolOption;
    case EPROTONOSUPPORT: return sockerr::ProtocolNotSupported;
    case ESOCKTNOSUPPORT: return sockerr::SocketTypeNotSupported;
    case EOPNOTSUPP: return sockerr::OperationNotSupported;
    case EPFNOSUPPORT: return sockerr::ProtocolFamilyNotSupported;
    case EAFNOSUPPORT: return sockerr::AddressFamilyNotSupported;
    case EADDRINUSE: return sockerr::AddressInUse;
    case EADDRNOTAVAIL: return sockerr::AddressNotAvailable;
    case ENETDOWN: return sockerr::NetworkDown;
    case ENETUNREACH: return sockerr::NetworkUnreachable;
    case ENETRESET: return sockerr::NetworkReset;
    case ECONNABORTED: return sockerr::ConnectionAborted;
    case ECONNRESET: return sockerr::ConnectionReset;
    case ENOBUFS:
    case ENOMEM: return sockerr::NoBufferSpace;
    case EISCONN: return sockerr::AlreadyConnected;
    case ENOTCONN: return sockerr::NotConnected;
    // Linux reports a send on a socket whose sending side is shut down as EPIPE.
    case EPIPE:
    case ESHUTDOWN: return sockerr::AfterShutdown;
    case ETIMEDOUT: return sockerr::TimedOut;
    case ECONNREFUSED: return sockerr::ConnectionRefused;
    case ELOOP: return sockerr::TooManyLinks;
    case ENAMETOOLONG: return sockerr::NameTooLong;
    case EHOSTDOWN: return sockerr::HostDown;
    case EHOSTUNREACH: return sockerr::HostUnreachable;
    default:
        // No Windows Sockets number fits; the call still must not look successful.
        return sockerr::InvalidArgument;
    }
}

int32_t GaiToWinsock(int gaiError)
{
    switch (gaiError) {
    case 0: return 0;
    case EAI_NONAME: return sockerr::HostNotFound;
    case EAI_AGAIN: return sockerr::TryAgain;
    case EAI_FAIL: return sockerr::NoRecovery;
    // A name that exists but has no IPv4 address is "valid name, no data".
    case EAI_NODATA:
    case EAI_ADDRFAMILY: return sockerr::NoData;
    case EAI_FAMILY: return sockerr::AddressFamilyNotSupported;
    case EAI_SOCKTYPE: return sockerr::SocketTypeNotSupported;
    case EAI_BADFLAGS: return sockerr::InvalidArgument;
    case EAI_MEMORY: return sockerr::NoBufferSpace;
    case EAI_SYSTEM: {
        // A system failure without errno must still read as a failure.
        const int32_t mapped = ErrnoToWinsock(errno);
        return mapped != 0 ? mapped : sockerr::NoRecovery;
    }
    default: return sockerr::NoRecovery;
    }
}

} // namespace socklayer
