#include "posixsock.h"

#include <cerrno>
#include <netdb.h>

namespace posixsock {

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
    case EINTR: return 10004;
    case EPERM:
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE:
    case ENFILE: return 10024;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case EBADF:
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS:
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    // Linux reports a send on a socket whose sending side is shut down as EPIPE.
    case EPIPE:
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    default:
        // No Windows Sockets number fits; the call still must not look successful.
        return 10022;
    }
}

int32_t GaiToWinsock(int gaiError)
{
    switch (gaiError) {
    case 0: return 0;
    case EAI_NONAME: return 11001;
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
    // A name that exists but has no IPv4 address is "valid name, no data".
    case EAI_NODATA:
    case EAI_ADDRFAMILY: return 11004;
    case EAI_FAMILY: return 10047;
    case EAI_SOCKTYPE: return 10044;
    case EAI_BADFLAGS: return 10022;
    case EAI_MEMORY: return 10055;
    case EAI_SYSTEM: {
        // A system failure without errno must still read as a failure.
        const int32_t mapped = ErrnoToWinsock(errno);
        return mapped != 0 ? mapped : 11003;
    }
    default: return 11003;
    }
}

} // namespace posixsock
