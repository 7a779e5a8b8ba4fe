#include "ReadingExchange.h"

#include "SaverClock.h"
#include "ReadingProtocol.h"
#include "SaverSocket.h"
#include "SaverState.h"
#include "ServerDirectory.h"
#include "SettingsStore.h"
#include "TemperatureDisplay.h"
#include "mPublic.h"

ReadingExchange::ReadingExchange(SaverState &state, ServerDirectory &directory, SaverSocket &socket, SaverClock &clock,
                                 TemperatureDisplay &display, SettingsStore &store, ErrorPolicy policy,
                                 LocaleInfo locale)
    : m_state(state), m_directory(directory), m_socket(socket), m_clock(clock), m_display(display), m_store(store),
      m_policy(policy), m_locale(std::move(locale))
{
    m_socket.DataArrival = [this](int bytesTotal) { OnDataArrival(bytesTotal); };
    m_socket.Error = [this](int number, const std::string &description, bool *cancelDisplay) {
        OnSocketError(number, description, cancelDisplay);
    };
    m_socket.Sent = [this](const std::string &address) { OnSent(address); };
}

ReadingExchange::~ReadingExchange()
{
    m_socket.DataArrival = nullptr;
    m_socket.Error = nullptr;
    m_socket.Sent = nullptr;
}

void ReadingExchange::CreateReplyTimer()
{
    m_replyWait = m_clock.CreateTimer();
    m_replyWait->SetEnabled(false);
    m_replyWait->SetInterval(2000);
    m_replyWait->onTimer = [this] { OnReplyWaitExpired(); };
}

bool ReadingExchange::CycleWaiting() const { return m_replyWait && m_replyWait->Enabled(); }

void ReadingExchange::Opros()
{
    if (CycleWaiting())
        return;
    if (m_replyWait && m_directory.Row(m_state.ProviderIndex).ServerCount > 1)
        m_replyWait->SetEnabled(true);
    Send(m_state.RequestText);
    m_state.LastPollTime = m_clock.Now();
}

void ReadingExchange::Send(const std::string &data)
{
    // A poll that cannot go out is simply lost; the reply wait timer still moves on to
    // the next address and the main tick polls again when the period is over.
    try {
        if (!m_socketOpen) {
            // The re-bind after the last socket error failed; try again with this poll.
            m_socket.Bind();
            m_socketOpen = true;
        }
        m_socket.SetRemoteHost(m_directory.Row(m_state.ProviderIndex).CurrentAddress());
        m_socket.SetRemotePort(readingprotocol::kServerPort);
        m_socket.SendData(data);
    } catch (const SaverSocket::Failure &) {
    }
}

void ReadingExchange::OnSent(const std::string &address) { m_polled[m_state.ProviderIndex].insert(address); }

void ReadingExchange::OnReplyWaitExpired()
{
    m_replyWait->SetEnabled(false);
    if (m_directory.Row(m_state.ProviderIndex).Advance())
        Opros();
}

bool ReadingExchange::FromPolledServer() const
{
    if (m_socket.RemotePort() != readingprotocol::kServerPort)
        return false;
    const auto row = m_polled.find(m_state.ProviderIndex);
    return row != m_polled.end() && row->second.contains(m_socket.RemoteHostIP());
}

void ReadingExchange::OnDataArrival(int bytesTotal)
{
    // Every datagram is taken off the socket, even one that is dropped at once: left
    // queued, it would hold back the readiness report of the real reply behind it.
    const std::string datagram = m_socket.GetData();
    if (!readingprotocol::ShouldReadReply(bytesTotal))
        return;
    if (!FromPolledServer())
        return;

    if (m_replyWait)
        m_replyWait->SetEnabled(false);
    m_directory.Row(m_state.ProviderIndex).Reset();

    // The fields are stored one by one, so a reply whose time does not convert still
    // leaves its date behind; only a complete one reaches the label and the store.
    const readingprotocol::ReplyResult reply = readingprotocol::ParseReply(datagram);
    if (!reply.date)
        return;
    m_state.ReadingDate = *reply.date;
    if (!reply.clock)
        return;
    m_state.ReadingClock = *reply.clock;
    if (!reply.temperature)
        return;
    m_state.ReadingTemperature = *reply.temperature;
    m_state.ReadingTime = DateTime(m_state.ReadingDate, m_state.ReadingClock);
    if (!m_state.AgeShown)
        m_display.ShowTemperature();
    m_lastSaveOk = mPublic::SaveTemper2Reg(m_store, m_state, m_locale);
}

void ReadingExchange::OnSocketError(int, const std::string &, bool *cancelDisplay)
{
    if (cancelDisplay)
        *cancelDisplay = true;
    if (m_policy != ErrorPolicy::Rebind)
        return;
    m_socket.CloseSck();
    try {
        m_socket.Bind();
        m_socketOpen = true;
    } catch (const SaverSocket::Failure &) {
        m_socketOpen = false;
    }
}
