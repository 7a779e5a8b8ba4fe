#pragma once

#include "CSocketDriverEvents.h"

class Socket;

// Listens to the control's CSocketDriver and raises each event again as the
// control's signal of the same name. Kept apart from Socket because the event
// names CloseSck and Connect are also the control's method names.
class SocketEventRelay final : public CSocketDriverEvents {
public:
    explicit SocketEventRelay(Socket &control);

    void CloseSck() override;
    void Connect() override;
    void ConnectionRequest(int32_t requestID) override;
    void DataArrival(int32_t bytesTotal) override;
    void Error(int16_t Number, std::string &Description, int32_t sCode, const std::string &Source,
               const std::string &HelpFile, int32_t HelpContext, bool &CancelDisplay) override;
    void SendComplete() override;
    void SendProgress(int32_t bytesSent, int32_t bytesRemaining) override;

private:
    Socket &m_control;
};
