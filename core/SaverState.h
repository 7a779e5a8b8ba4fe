#pragma once

#include "DateTime.h"

#include <cstdint>
#include <string>

// Colours are 0x00BBGGRR, the order Windows keeps them in and the settings file stores.
inline constexpr std::int32_t kDefaultTemperatureColor = 0x00FF00; // green
inline constexpr std::int32_t kDefaultAgeColor = 0x0000FF;         // red

// The screen saver's one process-wide record: the settings as read at start-up, the
// last reading, the run-mode flags, the request text and the poll and data-age state.
// Everything starts at zero, false or empty; the start-up sequence fills it in.
struct SaverState {
    std::int16_t ProviderIndex = 0; // row of the server directory that is polled
    std::int32_t PollTimeout = 0;   // seconds between regular polls
    double TempCorrection = 0.0;    // degrees Celsius added before display

    CalendarDate ReadingDate;        // date of the last reading
    ClockTime ReadingClock;          // time of day of the last reading
    double ReadingTemperature = 0.0; // raw degrees Celsius, without correction
    DateTime ReadingTime;            // ReadingDate at ReadingClock; the data age counts from it

    std::int16_t DisplayFormat = 0;    // temperature format code 0..9
    bool AgeOnlyWhenStale = false;     // age message only for readings older than 1020 s
    std::int32_t AgeColor = 0;         // 0x00BBGGRR
    std::int32_t AgeMessageMs = 0;     // how long the age message stays
    std::int32_t AgeCheckMs = 0;       // period of the age check
    std::int16_t ShowAge = 0;          // the age check runs only when this is 1
    std::int32_t TemperatureColor = 0; // 0x00BBGGRR
    std::int16_t Transparency = 0;     // percent 0..50, full screen only
    std::int16_t MoveEvery = 0;        // main ticks between label moves

    bool AgeShown = false;       // the age message is on the label now
    bool AgeTimerLoaded = false; // the age message timer exists

    std::string RequestText; // the poll request, as the bytes that go out
    DateTime LastPollTime;   // when the last poll was sent; never is long ago

    bool IsPreview = false;         // the window is embedded; input is ignored
    std::int32_t PreviewParent = 0; // window handle from the command line
};
