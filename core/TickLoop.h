#pragma once

#include <cstdint>
#include <memory>

class ReadingExchange;
class SaverClock;
class SaverTimer;
class SaverView;
class TemperatureDisplay;
struct SaverState;

// The saver's heartbeat: the one-second main tick (poll when the period is over, move
// the label every tenth tick, take the focus back every sixth in full screen), the age
// check and the short age message that puts the temperature back when it ends.
class TickLoop {
public:
    TickLoop(SaverState &state, SaverClock &clock, ReadingExchange &exchange, TemperatureDisplay &display,
             SaverView &view);
    ~TickLoop();

    // Start-up: the main tick, and the age check when ShowAge is 1.
    void StartMainTick();
    void StartAgeCheck();

    // Set for previews and the settings dialog: the window must not steal the focus.
    bool noRefocus = false;
    std::int16_t moveTicks = 0;
    std::int16_t focusTicks = 0;

    // The timer handlers, public so that the tests can call them one by one.
    void MainTick();
    void AgeCheck();
    void AgeMessageEnd();

private:
    SaverState &m_state;
    SaverClock &m_clock;
    ReadingExchange &m_exchange;
    TemperatureDisplay &m_display;
    SaverView &m_view;
    std::unique_ptr<SaverTimer> m_mainTick;   // tmr(0)
    std::unique_ptr<SaverTimer> m_ageCheck;   // tmr(1)
    std::unique_ptr<SaverTimer> m_ageMessage; // tmr(2), only while the message shows
};
