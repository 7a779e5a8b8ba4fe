#pragma once

#include "ISocketOwner.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

// One host-name look-up at a time through the socket library's asynchronous look-up
// service. The name is resolved on a worker thread; the completion comes back through
// the library's dispatcher, on the UI thread like every socket notification, so the
// caller never waits for a name server. It arrives through the event loop the program
// chose for the library (Qt's, or the platform's own) before its first socket.
class HostNameLookup : public ISocketOwner {
public:
    // error is 0 and address the first IPv4 address (network byte order) when the name
    // resolved, else a Windows Sockets look-up error (11001..11004).
    using Done = std::function<void(int32_t error, uint32_t address)>;

    HostNameLookup();
    ~HostNameLookup() override;
    HostNameLookup(const HostNameLookup &) = delete;
    HostNameLookup &operator=(const HostNameLookup &) = delete;

    // Starts looking up name; a look-up still running is dropped first, without its
    // completion. Needs a registered socket (the library's notification sink). Gives 0,
    // or the error number when the look-up cannot be started.
    int32_t Start(const std::string &name, Done done);
    // Drops the running look-up, if any; its completion never comes.
    void Cancel();
    bool Pending() const { return m_handle != 0; }

    int32_t WndProc(int32_t hwnd, uint32_t uMsg, int32_t wParam, int32_t lParam) override;

private:
    // The block the worker writes the host entry into; ours again once a look-up has
    // completed or was cancelled.
    std::unique_ptr<uint8_t[]> m_buffer;
    int32_t m_handle = 0;
    Done m_done;
};
