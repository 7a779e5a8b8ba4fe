#include "SocketEventRelay.h"

#include "Socket.h"

SocketEventRelay::SocketEventRelay(Socket &control) : m_control(control) {}

void SocketEventRelay::CloseSck() { emit m_control.CloseSckEvent(); }

void SocketEventRelay::Connect() { emit m_control.ConnectEvent(); }

void SocketEventRelay::ConnectionRequest(int32_t requestID) { emit m_control.ConnectionRequest(requestID); }

void SocketEventRelay::DataArrival(int32_t bytesTotal) { emit m_control.DataArrival(bytesTotal); }

// Description and CancelDisplay go out by reference and come back with whatever the
// container's handler made of them; the other arguments are copies.
void SocketEventRelay::Error(int16_t Number, std::string &Description, int32_t sCode, const std::string &Source,
                             const std::string &HelpFile, int32_t HelpContext, bool &CancelDisplay)
{
    QString description = QString::fromStdString(Description);
    emit m_control.Error(Number, description, sCode, QString::fromStdString(Source), QString::fromStdString(HelpFile),
                         HelpContext, CancelDisplay);
    Description = description.toStdString();
}

void SocketEventRelay::SendComplete() { emit m_control.SendComplete(); }

void SocketEventRelay::SendProgress(int32_t bytesSent, int32_t bytesRemaining)
{
    emit m_control.SendProgress(bytesSent, bytesRemaining);
}
