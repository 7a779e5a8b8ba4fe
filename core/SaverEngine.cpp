#include "SaverEngine.h"

#include "FontObject.h"
#include "SaverState.h"
#include "SaverView.h"
#include "SettingsStore.h"
#include "ReadingProtocol.h"
#include "mPublic.h"

SaverEngine::SaverEngine(SaverState &state, FontObject &font, SaverView &view, SaverSocket &socket, SaverClock &clock,
                         SettingsStore &store, Setup setup)
    : m_state(state), m_font(font), m_view(view), m_socket(socket), m_store(store), m_tag(std::move(setup.requestTag)),
      m_locale(setup.locale), m_display(state, view, clock, std::move(setup.random)),
      m_exchange(state, m_directory, socket, clock, m_display, store, setup.policy, setup.locale),
      m_ticks(state, clock, m_exchange, m_display, view)
{
}

std::optional<SaverSocket::Failure> SaverEngine::Load()
{
    // The window's design background is black; "SSBCol" replaces it when set.
    const mPublic::LoadedSettings loaded = mPublic::ReadSettings(m_store, m_locale, m_state, m_directory, m_font, 0);
    m_view.SetLabelColor(m_state.TemperatureColor);
    m_view.SetBackgroundColor(loaded.backgroundColor);
    m_view.SetLabelFont(m_font);

    m_display.ShowTemperature();
    m_state.AgeShown = false;

    m_state.RequestText = readingprotocol::RequestText(m_tag, mPublic::kVersionMajor, mPublic::kVersionMinor);

    if (loaded.numIpText.empty())
        m_state.ProviderIndex = ServerDirectory::GuessProvider(m_socket.LocalIP());

    m_socket.SetProtocol(SaverSocket::kProtocolUdp);
    try {
        m_socket.Bind();
    } catch (const SaverSocket::Failure &failure) {
        return failure;
    }

    m_exchange.CreateReplyTimer();
    m_exchange.Opros();
    m_ticks.StartMainTick();
    m_ticks.StartAgeCheck();
    return std::nullopt;
}

bool SaverEngine::SaveReading() { return mPublic::SaveTemper2Reg(m_store, m_state, m_locale); }
