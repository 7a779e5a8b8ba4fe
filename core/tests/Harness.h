#pragma once

#include "FakeClock.h"
#include "FakeSocket.h"
#include "FakeView.h"
#include "FontObject.h"
#include "MemoryStore.h"
#include "SaverEngine.h"
#include "SaverState.h"
#include "SettingsKeys.h"
#include "ReadingProtocol.h"
#include "mPublic.h"

#include <gtest/gtest.h>

#include <string>

// The saver's logic wired to a fake clock, view and socket and a store in memory,
// started on 1 March 2026 at noon. Settings are written before Load().
struct SaverHarness {
    MemoryStore store;
    SaverState state;
    FontObject font;
    FakeView view;
    FakeSocket socket;
    FakeClock clock{DateTime(CalendarDate{2026, 3, 1}, ClockTime{12, 0, 0})};
    double random = 0.5;
    SaverEngine engine{state,
                       font,
                       view,
                       socket,
                       clock,
                       store,
                       {std::string(readingprotocol::kTagNivalisX), ReadingExchange::ErrorPolicy::Rebind,
                        [this] { return random; }, LocaleInfo::C()}};

    void Set(std::string_view section, std::string_view key, std::string_view text) { store.Write(section, key, text); }
    // The stored reading is as old as given.
    void StoreReadingAged(std::int64_t seconds)
    {
        const DateTime at = clock.Now().AddSeconds(-seconds);
        const ClockTime time = at.Time();
        Set(mPublic::kSectionSettings, "Date", mPublic::DateText(at.Date()));
        // "HH:mm:ss", with its seconds.
        std::string text;
        for (const int field : {time.Hour, time.Minute, time.Second}) {
            if (!text.empty())
                text += ':';
            text += static_cast<char>('0' + field / 10);
            text += static_cast<char>('0' + field % 10);
        }
        Set(mPublic::kSectionSettings, "Time", text);
    }
    void Load()
    {
        const auto failure = engine.Load();
        ASSERT_FALSE(failure.has_value());
    }
};
