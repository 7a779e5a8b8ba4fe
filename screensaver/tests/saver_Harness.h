#pragma once

#include "FontObject.h"
#include "SaverEngine.h"
#include "SaverState.h"
#include "SettingsStore.h"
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
    SettingsStore store{dir.filePath(QStringLiteral("Temper/Temper.ini"))};
    SaverState state;
    FontObject font;
    FakeView view;
    FakeSocket socket;
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0))};
    double random = 0.5;
    SaverEngine engine{state, font, view, socket, clock, store,
                       {mPublic::TagNivalisX, ReadingExchange::ErrorPolicy::Rebind,
                        [this] { return random; }, QLocale::c()}};

    void Set(const QString &section, const QString &key, const QString &text)
    {
        store.Write(section, key, text);
    }
    // The stored reading is as old as given.
    void StoreReadingAged(qint64 seconds)
    {
        const QDateTime at = clock.Now().addSecs(-seconds);
        Set(mPublic::SectionSettings, QStringLiteral("Date"), mPublic::DateText(at.date()));
        Set(mPublic::SectionSettings, QStringLiteral("Time"), at.time().toString(QStringLiteral("HH:mm:ss")));
    }
    void Load()
    {
        const auto failure = engine.Load();
        ASSERT_FALSE(failure.has_value());
    }
};
