#pragma once

#include <cstdint>
#include <string>

// What a CSocketDriver raises, in the order its events are declared. The listener
// (the Socket control) gets each one synchronously from inside the call or the
// readiness event that caused it, and may call back into the object from any of them.
class CSocketDriverEvents {
public:
    virtual ~CSocketDriverEvents() = default;

    virtual void CloseSck() = 0;
    virtual void Connect() = 0;
    virtual void ConnectionRequest(int32_t requestID) = 0;
    virtual void DataArrival(int32_t bytesTotal) = 0;
    // Description and CancelDisplay are the listener's to change; CancelDisplay
    // arrives true and a listener that sets it false asks for the message box.
    virtual void Error(int16_t Number, std::string &Description, int32_t sCode, const std::string &Source,
                       const std::string &HelpFile, int32_t HelpContext, bool &CancelDisplay) = 0;
    virtual void SendComplete() = 0;
    virtual void SendProgress(int32_t bytesSent, int32_t bytesRemaining) = 0;

protected:
    CSocketDriverEvents() = default;
    CSocketDriverEvents(const CSocketDriverEvents &) = default;
    CSocketDriverEvents &operator=(const CSocketDriverEvents &) = default;
};
