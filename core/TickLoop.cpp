#include "TickLoop.h"

#include "ReadingExchange.h"
#include "SaverClock.h"
#include "SaverState.h"
#include "SaverView.h"
#include "TemperatureDisplay.h"
#include "mPublic.h"

namespace {

// A reading exactly this old is still fresh enough to show without its age.
constexpr std::int64_t kStaleAfterSeconds = 1020;

} // namespace

TickLoop::TickLoop(SaverState &state, SaverClock &clock, ReadingExchange &exchange, TemperatureDisplay &display,
                   SaverView &view)
    : m_state(state), m_clock(clock), m_exchange(exchange), m_display(display), m_view(view)
{
}

TickLoop::~TickLoop() = default;

void TickLoop::StartMainTick()
{
    m_mainTick = m_clock.CreateTimer();
    m_mainTick->SetInterval(1000);
    m_mainTick->onTimer = [this] { MainTick(); };
    m_mainTick->SetEnabled(true);
}

void TickLoop::StartAgeCheck()
{
    if (m_state.ShowAge != 1)
        return;
    m_ageCheck = m_clock.CreateTimer();
    m_ageCheck->SetEnabled(false);
    m_ageCheck->SetInterval(m_state.AgeCheckMs);
    m_ageCheck->onTimer = [this] { AgeCheck(); };
    m_ageCheck->SetEnabled(true);
}

void TickLoop::MainTick()
{
    // Opros refuses while a cycle waits for its reply and then leaves LastPollTime alone,
    // so the poll is simply tried again at the next tick.
    if (mPublic::SecondBoundaries(m_state.LastPollTime, m_clock.Now()) >= m_state.PollTimeout)
        m_exchange.Opros();

    ++moveTicks;
    if (moveTicks >= m_state.MoveEvery) {
        m_display.MoveLabel();
        moveTicks = 0;
    }

    if (noRefocus)
        return;
    ++focusTicks;
    if (focusTicks > 5) {
        focusTicks = 0;
        m_view.TakeFocus();
    }
}

void TickLoop::AgeCheck()
{
    const std::int64_t age = mPublic::SecondBoundaries(m_state.ReadingTime, m_clock.Now());
    if (m_state.AgeOnlyWhenStale && age <= kStaleAfterSeconds)
        return;
    m_state.AgeShown = true;
    m_display.ShowDataAge();
    if (!m_state.AgeTimerLoaded) {
        m_ageMessage = m_clock.CreateTimer();
        m_ageMessage->onTimer = [this] { AgeMessageEnd(); };
        m_state.AgeTimerLoaded = true;
    }
    // Restarting the message time here lets a check that comes while the message is
    // still up keep it up.
    m_ageMessage->SetEnabled(false);
    m_ageMessage->SetInterval(m_state.AgeMessageMs);
    m_ageMessage->SetEnabled(true);
}

void TickLoop::AgeMessageEnd()
{
    m_view.SetLabelColor(m_state.TemperatureColor);
    m_state.AgeShown = false;
    m_display.ShowTemperature();
    // This runs inside the timer's own handler, where deleting the timer is not safe; it
    // is retired here and freed when the next message makes a new one.
    m_ageMessage->SetEnabled(false);
    m_state.AgeTimerLoaded = false;
}
