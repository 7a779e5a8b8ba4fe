#pragma once

// The round trip every settings store must pass, whatever keeps the texts (memory, the
// INI file, the registry): the tests of each store call it.

#include "FontObject.h"
#include "SaverState.h"
#include "ServerDirectory.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "TestLocales.h"
#include "mPublic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace storeroundtrip {

struct StoredValues {
    double correction;
    double temperature;
    std::int32_t color;
    double fontSize;
    std::int16_t format;
    std::int32_t halfSeconds;
    std::int32_t periodPosition;
    bool flag;
    std::int16_t transparency;
    std::int16_t row;
    std::int32_t seconds;
};

} // namespace storeroundtrip

// Every text the program writes reads back through its key's conversion, in every
// locale: negative, zero, positive and fractional values, and the largest double.
// clear empties the store between the rows.
inline void ExpectEveryWrittenTextReadsBack(SettingsStore &store, const std::function<void()> &clear)
{
    using namespace mPublic;
    using storeroundtrip::StoredValues;
    const StoredValues table[] = {
        {-10.0, -34.6, -1, 13.5, 9, 1, 1, false, 0, 0, 5},
        {-0.5, -0.04, 0, 120.0, 0, 6, 6, true, 50, 4, 1800},
        {0.0, 0.0, 255, 9.1235, 4, 3, 4, true, 25, 3, 90},
        {1.5, 12.25, 16777215, 48.0, 5, 2, 2, false, 1, 1, 45},
        {10.0, 1.7976931348623157e308, 65280, 7.25, 7, 4, 5, true, 13, 2, 600},
        {-7.3, -1.7976931348623157e308, 8421504, 200.0625, 1, 5, 3, false, 49, 0, 1230},
    };
    SaverState state;
    ServerDirectory directory;
    FontObject font;
    LoadedSettings loaded;
    const auto load = [&](const LocaleInfo &locale) {
        state = SaverState{};
        font = FontObject{};
        directory = ServerDirectory{};
        loaded = ReadSettings(store, locale, state, directory, font, 0);
    };
    for (const auto &[name, locale] : testlocales::RoundTripLocales()) {
        for (const StoredValues &v : table) {
            SCOPED_TRACE(std::string(name) + ", row " + std::to_string(&v - table));
            clear();
            // The texts as the settings dialog writes them at OK, through the key table.
            const auto put = [&](const auto &key, const auto &value) {
                ASSERT_TRUE(store.Write(key.Section, key.Key, key.Text(value, locale))) << store.LastError();
            };
            put(keys::NumIP, v.row);
            put(keys::TimeOut, v.seconds);
            put(keys::TCorrect, v.correction);
            put(keys::SSTCol, v.color);
            put(keys::SSFBold, v.flag);
            put(keys::SSFItal, !v.flag);
            put(keys::SSFSize, v.fontSize);
            put(keys::SSFChar, std::int32_t{v.row});
            put(keys::TimeColor, v.color);
            put(keys::TViewPeriod, v.periodPosition);
            put(keys::TOutTime, v.halfSeconds);
            put(keys::ViewDiffTime, std::int16_t{v.flag});
            put(keys::IfNotUpd, !v.flag);
            put(keys::TmprFrmt, v.format);
            put(keys::SSTrans, v.transparency);
            put(keys::SSBCol, v.color);

            // Without a stored reading, the default shows the design value.
            load(locale);
            EXPECT_DOUBLE_EQ(state.TempCorrection, v.correction);
            EXPECT_NEAR(state.ReadingTemperature + state.TempCorrection, -34.6, 1e-9);

            // The reading as the saver writes it after a reply.
            state.ReadingDate = CalendarDate{2026, 12, 13};
            state.ReadingClock = ClockTime{7, 5};
            state.ReadingTemperature = v.temperature;
            ASSERT_TRUE(SaveTemper2Reg(store, state, locale)) << store.LastError();
            load(locale);
            EXPECT_EQ(state.ReadingTime, DateTime(CalendarDate{2026, 12, 13}, ClockTime{7, 5}));
            EXPECT_NEAR(state.ReadingTemperature, v.temperature, std::fabs(v.temperature) * 1e-14)
                << store.Read(kSectionSettings, "Temper", {});
            EXPECT_EQ(state.ProviderIndex, v.row);
            EXPECT_EQ(state.PollTimeout, v.seconds);
            EXPECT_EQ(state.TemperatureColor, v.color);
            EXPECT_EQ(state.AgeColor, v.color);
            EXPECT_EQ(loaded.backgroundColor, v.color);
            EXPECT_EQ(font.Bold, v.flag);
            EXPECT_EQ(font.Italic, !v.flag);
            // The size is a leading number, which knows only the point: a comma locale
            // keeps the whole points.
            const bool pointLocale = locale.DecimalPoint == ".";
            EXPECT_DOUBLE_EQ(font.Size, pointLocale ? v.fontSize : std::trunc(v.fontSize));
            EXPECT_EQ(font.Charset, v.row);
            EXPECT_EQ(state.AgeCheckMs, *AgeCheckPeriodMs(v.periodPosition));
            EXPECT_EQ(state.AgeMessageMs, v.halfSeconds * 500);
            EXPECT_EQ(state.ShowAge, v.flag ? 1 : 0);
            EXPECT_EQ(state.AgeOnlyWhenStale, !v.flag);
            EXPECT_EQ(state.DisplayFormat, v.format);
            EXPECT_EQ(state.Transparency, v.transparency);
        }
    }
}
