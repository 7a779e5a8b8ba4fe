#include "WsaSaverSocket.h"

#include "MachineAddress.h"
#include "MaxUdpPayload.h"
#include "WideText.h"

#include <mstcpip.h>
#include <ws2tcpip.h>

#ifndef SIO_UDP_CONNRESET
// Older MinGW headers lack it; the value is Windows' own.
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr UINT kSocketNotice = WM_APP + 1;
constexpr UINT kLookupDone = WM_APP + 2;
constexpr wchar_t kWindowClass[] = L"NivalisXSocket";

std::string Dotted(const in_addr &address)
{
    char text[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &address, text, sizeof text) ? text : "0.0.0.0";
}

} // namespace

struct WsaSaverSocket::Lookup {
    std::mutex mutex;
    HWND window = nullptr; // where the answer goes; null once the look-up is dropped
    bool done = false;
    int error = 0;
    in_addr address{};
    // What goes out once the name is known.
    std::string host;
    int port = 0;
    std::string bytes;
};

WsaSaverSocket::WsaSaverSocket(HINSTANCE instance)
{
    WSADATA data;
    if (const int rc = ::WSAStartup(MAKEWORD(2, 2), &data); rc != 0)
        throw Failure{rc, ErrorText(rc)};
    m_started = true;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WsaSaverSocket::WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    // A second socket of the program finds the class registered already.
    ::RegisterClassExW(&windowClass);
    m_window = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!m_window) {
        const int error = static_cast<int>(::GetLastError());
        ::WSACleanup();
        throw Failure{error, ErrorText(error)};
    }
    ::SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_receiveBuffer.resize(socklayer::kMaxUdpPayload + 1);
}

WsaSaverSocket::~WsaSaverSocket()
{
    CloseSck();
    ::DestroyWindow(m_window);
    if (m_started)
        ::WSACleanup();
}

std::string WsaSaverSocket::ErrorText(int number)
{
    wchar_t *text = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(number), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring message = length > 0 && text ? std::wstring(text, length) : std::wstring();
    if (text)
        ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return message.empty() ? "Windows Sockets error " + std::to_string(number) : Narrow(message);
}

void WsaSaverSocket::Bind()
{
    if (m_protocol != kProtocolUdp)
        throw Failure{WSAEPROTONOSUPPORT, ErrorText(WSAEPROTONOSUPPORT)};
    if (m_socket != INVALID_SOCKET)
        throw Failure{WSAEINVAL, ErrorText(WSAEINVAL)};
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        const int error = ::WSAGetLastError();
        throw Failure{error, ErrorText(error)};
    }
    // Windows reports a port that answered a datagram with "unreachable" as a reset of
    // the next receive, and readiness again and again: a server that is down would stop
    // the replies of the next one from being read. Windows' own stock sockets turn it off.
    BOOL report = FALSE;
    DWORD returned = 0;
    ::WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(s, reinterpret_cast<const sockaddr *>(&any), sizeof any) == SOCKET_ERROR
        || ::WSAAsyncSelect(s, m_window, kSocketNotice, FD_READ) == SOCKET_ERROR) {
        const int error = ::WSAGetLastError();
        ::closesocket(s);
        throw Failure{error, ErrorText(error)};
    }
    m_socket = s;
}

std::optional<std::string> WsaSaverSocket::MachineAddress() const
{
    // The same choice as Nivalis's socket library makes, so that both programs guess the
    // same provider on one machine.
    uint32_t address = 0;
    if (machineaddress::Find(&address) != 0)
        return std::nullopt;
    in_addr found{};
    found.s_addr = address;
    return Dotted(found);
}

void WsaSaverSocket::SendTo(const std::string &host, int port, const std::string &bytes)
{
    if (m_socket == INVALID_SOCKET)
        throw Failure{WSAENOTSOCK, ErrorText(WSAENOTSOCK)};
    // A poll still waiting for its name when the next one goes out is dropped: by then
    // it counts as unanswered.
    CancelLookup();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(port));
    if (::inet_pton(AF_INET, host.c_str(), &to.sin_addr) == 1) {
        SendToAddress(to, bytes);
        return;
    }
    // A name is looked up on a thread of its own; an unknown name loses the datagram
    // silently, as a failed send does.
    auto lookup = std::make_shared<Lookup>();
    lookup->window = m_window;
    lookup->host = host;
    lookup->port = port;
    lookup->bytes = bytes;
    try {
        std::thread([lookup] {
            // The worker keeps Windows Sockets started for itself: the socket may be gone
            // before the name server answers.
            WSADATA data;
            const bool started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_DGRAM;
            addrinfo *found = nullptr;
            const int error =
                started ? ::getaddrinfo(lookup->host.c_str(), nullptr, &hints, &found) : WSANOTINITIALISED;
            {
                const std::lock_guard lock(lookup->mutex);
                lookup->done = true;
                lookup->error = error != 0 ? error : found ? 0 : WSANO_DATA;
                if (lookup->error == 0)
                    lookup->address = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr;
                if (lookup->window)
                    ::PostMessageW(lookup->window, kLookupDone, 0, 0);
            }
            if (found)
                ::freeaddrinfo(found);
            if (started)
                ::WSACleanup();
        }).detach();
    } catch (const std::system_error &) {
        throw Failure{WSAENOBUFS, ErrorText(WSAENOBUFS)};
    }
    m_lookup = std::move(lookup);
}

void WsaSaverSocket::CancelLookup()
{
    if (!m_lookup)
        return;
    // Once its worker has finished, this is the last hold on the look-up: it must outlive
    // the lock on its own mutex, so it is let go only after the lock.
    const std::shared_ptr<Lookup> lookup = std::exchange(m_lookup, nullptr);
    const std::lock_guard lock(lookup->mutex);
    lookup->window = nullptr;
}

void WsaSaverSocket::OnLookupDone()
{
    // A message of a look-up dropped since finds the next one not done yet, or none.
    if (!m_lookup)
        return;
    std::shared_ptr<Lookup> lookup;
    {
        const std::lock_guard lock(m_lookup->mutex);
        if (!m_lookup->done)
            return;
        lookup = std::exchange(m_lookup, nullptr);
    }
    if (lookup->error != 0 || m_socket == INVALID_SOCKET)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(lookup->port));
    to.sin_addr = lookup->address;
    try {
        SendToAddress(to, lookup->bytes);
    } catch (const Failure &) {
    }
}

void WsaSaverSocket::SendToAddress(const sockaddr_in &address, const std::string &bytes)
{
    if (::sendto(m_socket, bytes.data(), static_cast<int>(bytes.size()), 0,
                 reinterpret_cast<const sockaddr *>(&address), sizeof address)
        == SOCKET_ERROR) {
        const int error = ::WSAGetLastError();
        throw Failure{error, ErrorText(error)};
    }
    RaiseSent(Dotted(address.sin_addr));
}

std::string WsaSaverSocket::GetData()
{
    if (!m_held || m_held->taken)
        return {};
    m_held->taken = true;
    m_senderAddress = Dotted(m_held->sender.sin_addr);
    m_senderPort = ntohs(m_held->sender.sin_port);
    return std::move(m_held->bytes);
}

void WsaSaverSocket::CloseSck()
{
    CancelLookup();
    if (m_socket == INVALID_SOCKET)
        return;
    ::WSAAsyncSelect(m_socket, m_window, 0, 0);
    ::closesocket(m_socket);
    m_socket = INVALID_SOCKET;
    // Readiness already posted for the closed socket would otherwise reach the next one,
    // which Windows may give the same handle.
    MSG stale;
    while (::PeekMessageW(&stale, m_window, kSocketNotice, kSocketNotice, PM_REMOVE)) {
    }
}

void WsaSaverSocket::OnReadiness(int event, int error)
{
    if (error != 0) {
        // There is no box of the control's own to suppress here; the flag is still
        // offered because the saver's handler is written against controls that have one.
        bool cancelDisplay = false;
        RaiseError(error, ErrorText(error), &cancelDisplay);
        return;
    }
    if (event != FD_READ)
        return;
    // The whole datagram at once: one receive instead of a size query and a receive.
    // The receive also asks Windows for the next FD_READ, which comes while more wait.
    sockaddr_in sender{};
    int senderLength = sizeof sender;
    const int received = ::recvfrom(m_socket, m_receiveBuffer.data(), static_cast<int>(m_receiveBuffer.size()), 0,
                                    reinterpret_cast<sockaddr *>(&sender), &senderLength);
    if (received == SOCKET_ERROR) {
        const int failure = ::WSAGetLastError();
        if (failure == WSAEWOULDBLOCK)
            return;
        bool cancelDisplay = false;
        RaiseError(failure, ErrorText(failure), &cancelDisplay);
        return;
    }
    // A handler that runs a loop of its own may see the next datagram arrive inside it;
    // each one is offered to its own event, and the outer one is still there afterwards.
    Held held{std::string(m_receiveBuffer.data(), static_cast<std::size_t>(received)), sender, false};
    Held *outer = std::exchange(m_held, &held);
    RaiseDataArrival(received);
    m_held = outer;
}

LRESULT CALLBACK WsaSaverSocket::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *self = reinterpret_cast<WsaSaverSocket *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == kSocketNotice) {
        if (static_cast<SOCKET>(wParam) == self->m_socket)
            self->OnReadiness(WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam));
        return 0;
    }
    if (self && message == kLookupDone) {
        self->OnLookupDone();
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}
