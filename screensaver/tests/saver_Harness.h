#pragma once

#include "CoreQt.h"
#include "FontObject.h"
#include "SaverEngine.h"
#include "SaverState.h"
#include "IniSettingsStore.h"
#include "SettingsKeys.h"
#include "mPublic.h"
#include "saver_FakeClock.h"
#include "saver_FakeSocket.h"
#include "saver_FakeView.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The saver's logic wired to a fake clock, view and socket and a store in a temporary
// folder, started on 1 March 2026 at noon. Settings are written before Load().
struct SaverHarness {
    QTemporaryDir dir;
    IniSettingsStore store{dir.filePath(QStringLiteral("Temper/Temper.ini"))};
    SaverState state;
    FontObject font;
    FakeView view;
    FakeSocket socket;
    FakeClock clock{DateTime(CalendarDate{2026, 3, 1}, ClockTime{12, 0, 0})};
    double random = 0.5;
    SaverEngine engine{state, font, view, socket, clock, store,
                       {std::string(mPublic::TagNivalisX), ReadingExchange::ErrorPolicy::Rebind,
                        [this] { return random; }, LocaleInfo::C()}};

    void Set(std::string_view section, std::string_view key, std::string_view text)
    {
        store.Write(section, key, text);
    }
    // The stored reading is as old as given.
    void StoreReadingAged(qint64 seconds)
    {
        const DateTime at = clock.Now().AddSeconds(-seconds);
        Set(mPublic::SectionSettings, "Date", mPublic::DateText(at.Date()));
        Set(mPublic::SectionSettings, "Time", CoreQt::ToQt(at.Time()).toString(QStringLiteral("HH:mm:ss")).toStdString());
    }
    void Load()
    {
        const auto failure = engine.Load();
        ASSERT_FALSE(failure.has_value());
    }
};
