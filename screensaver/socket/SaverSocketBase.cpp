#include "SaverSocketBase.h"

#include "SocketErrors.h"

std::string SaverSocketBase::LocalIP() const { return MachineAddress().value_or(kNoNetworkAddress); }

void SaverSocketBase::SendData(const std::string &bytes)
{
    if (bytes.empty())
        return;
    if (m_remoteHost.empty())
        throw Failure{sockerr::AddressFamilyNotSupported, FailureText(sockerr::AddressFamilyNotSupported)};
    SendTo(m_remoteHost, m_remotePort, bytes);
}

std::string SaverSocketBase::FailureText(int number) const
{
    const char *text = sockerr::Text(number);
    return text ? text : "Windows Sockets error " + std::to_string(number);
}
