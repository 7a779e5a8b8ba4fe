#pragma once

#include "SaverSocketBase.h"

#include <winsock2.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// NivalisX.scr's socket control: Windows' own stock socket, Windows Sockets used directly,
// behind the members the saver uses; no code of the project's socket library. Readiness
// comes through WSAAsyncSelect to a message-only window of the thread, so it is handled
// by the program's own message loop (and by a modal dialog's) like any window message.
// Host names are looked up on a worker thread that posts the answer back to that window,
// so a name server that does not answer never holds the screen. Each waiting datagram
// raises DataArrival once; one the handler did not fetch is dropped afterwards, so that a
// datagram nobody wants cannot hold back the ones behind it.
class WsaSaverSocket : public SaverSocketBase {
public:
    // The instance the socket's window class is registered for. Throws Failure when
    // Windows Sockets cannot start or the window cannot be made.
    explicit WsaSaverSocket(HINSTANCE instance);
    ~WsaSaverSocket() override;
    WsaSaverSocket(const WsaSaverSocket &) = delete;
    WsaSaverSocket &operator=(const WsaSaverSocket &) = delete;

    void SetProtocol(int protocol) override { m_protocol = protocol; }
    void Bind() override;
    std::string GetData() override;
    std::string RemoteHostIP() const override { return m_senderAddress; }
    int RemotePort() const override { return m_senderPort; }
    void CloseSck() override;

    // Windows' own words for a Windows Sockets error number, in the user's language.
    static std::string ErrorText(int number);

    struct Lookup; // a name look-up under way, shared with its worker thread

protected:
    std::optional<std::string> MachineAddress() const override;
    void SendTo(const std::string &host, int port, const std::string &bytes) override;
    std::string FailureText(int number) const override { return ErrorText(number); }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnReadiness(int event, int error);
    void OnLookupDone();
    void CancelLookup();
    void SendToAddress(const sockaddr_in &address, const std::string &bytes);

    bool m_started = false; // WSAStartup succeeded
    HWND m_window = nullptr;
    SOCKET m_socket = INVALID_SOCKET;
    int m_protocol = 0;
    std::shared_ptr<Lookup> m_lookup;

    // The datagram an FD_READ took off the socket, offered to its DataArrival handler.
    struct Held {
        std::string bytes;
        sockaddr_in sender;
        bool taken;
    };
    Held *m_held = nullptr;
    std::vector<char> m_receiveBuffer;
    std::string m_senderAddress;
    int m_senderPort = 0;
};
