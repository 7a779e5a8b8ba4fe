#pragma once

#include <functional>

class SaverClock;
class SaverView;
struct SaverState;

// The two texts the temperature label shows, and where the label stands.
class TemperatureDisplay {
public:
    // random gives numbers uniform in [0, 1); the window seeds it from the clock.
    TemperatureDisplay(SaverState &state, SaverView &view, const SaverClock &clock, std::function<double()> random);

    // The corrected temperature in the chosen format. The colour is left alone: the end
    // of the age message sets it back before calling this.
    void ShowTemperature();
    // The reading's age as hours:minutes, in the age colour.
    void ShowDataAge();
    // A label that grew past the window's left edge is pulled back to 0.
    void ClampLabelLeft();
    // A new random place for the label, wholly inside the window when it fits.
    void MoveLabel();

private:
    SaverState &m_state;
    SaverView &m_view;
    const SaverClock &m_clock;
    std::function<double()> m_random;
};
