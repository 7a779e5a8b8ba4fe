#pragma once

#include "CSocketDriver.h"
#include "HostNameLookup.h"
#include "SaverSocketBase.h"

#include <memory>
#include <optional>
#include <string>

// The socket control of nivalis and Nivalis.scr: the socket library's CSocketDriver itself
// behind the members the saver uses, bytes and addresses as std::string from end to end.
// It runs on whichever loop the library was given: Qt's in nivalis, the library's own
// Win32 loop (a message-only window served by the program's message loop) in
// Nivalis.scr. A host name is looked up here in the background, through the library's
// look-up service, and the datagram goes to the address found; Sent tells the saver
// which one. The driver itself would look the name up blocking, and a name server that
// does not answer would freeze the screen for seconds at every poll.
class DriverSaverSocket : public SaverSocketBase {
public:
    // Starts the socket library; throws Failure when it cannot.
    DriverSaverSocket();
    ~DriverSaverSocket() override;
    DriverSaverSocket(const DriverSaverSocket &) = delete;
    DriverSaverSocket &operator=(const DriverSaverSocket &) = delete;

    void SetProtocol(int protocol) override;
    void Bind() override;
    std::string GetData() override;
    std::string RemoteHostIP() const override;
    int RemotePort() const override;
    void CloseSck() override;

protected:
    std::optional<std::string> MachineAddress() const override;
    void SendTo(const std::string &host, int port, const std::string &bytes) override;

private:
    void SendToAddress(uint32_t address, int port, const std::string &bytes);

    // The driver's events; the saver listens to two of them. A listener of its own,
    // because the driver's CloseSck event and the control's CloseSck method share a name.
    class Listener : public CSocketDriverEvents {
    public:
        explicit Listener(DriverSaverSocket &owner) : m_owner(owner) {}
        void CloseSck() override {}
        void Connect() override {}
        void ConnectionRequest(int32_t) override {}
        void DataArrival(int32_t bytesTotal) override { m_owner.RaiseDataArrival(bytesTotal); }
        void Error(int16_t Number, std::string &Description, int32_t sCode, const std::string &Source,
                   const std::string &HelpFile, int32_t HelpContext, bool &CancelDisplay) override;
        void SendComplete() override {}
        void SendProgress(int32_t, int32_t) override {}

    private:
        DriverSaverSocket &m_owner;
    };

    Listener m_listener{*this};
    std::unique_ptr<CSocketDriver> m_driver;
    HostNameLookup m_lookup;
};
