#include "TemperatureDisplay.h"

#include "SaverClock.h"
#include "SaverState.h"
#include "SaverView.h"
#include "mPublic.h"

#include <cmath>

TemperatureDisplay::TemperatureDisplay(SaverState &state, SaverView &view, const SaverClock &clock,
                                       std::function<double()> random)
    : m_state(state), m_view(view), m_clock(clock), m_random(std::move(random))
{
}

void TemperatureDisplay::ShowTemperature()
{
    const double value = m_state.ReadingTemperature + m_state.TempCorrection;
    // The trailing blank keeps the italic figure's last glyph clear of the label's edge.
    m_view.SetLabelText(mPublic::FormatTemperature(value, m_state.DisplayFormat) + ' ');
    m_view.ClearSurface();
    ClampLabelLeft();
}

void TemperatureDisplay::ShowDataAge()
{
    m_view.SetLabelText(mPublic::FormatAge(m_state.ReadingTime, m_clock.Now()) + ' ');
    ClampLabelLeft();
    m_view.SetLabelColor(m_state.AgeColor);
}

void TemperatureDisplay::ClampLabelLeft()
{
    const ViewRect label = m_view.LabelRect();
    if (label.left < 0) {
        m_view.MoveLabelTo(0, label.top);
        m_view.ClearSurface();
    }
}

void TemperatureDisplay::MoveLabel()
{
    const ViewSize inner = m_view.InnerSize();
    const ViewRect label = m_view.LabelRect();
    // When the label does not fit, the span is negative and the place lies between it
    // and 0, so the label still covers as much of the window as it can.
    const double r1 = m_random();
    const int x = static_cast<int>(std::floor((inner.width - label.width) * r1));
    const double r2 = m_random();
    const int y = static_cast<int>(std::floor((inner.height - label.height) * r2));
    m_view.MoveLabelTo(x, y);
    m_view.ClearSurface();
}
