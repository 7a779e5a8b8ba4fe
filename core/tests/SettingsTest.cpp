#include "FontObject.h"
#include "MemoryStore.h"
#include "SaverState.h"
#include "ServerDirectory.h"
#include "SettingsKeys.h"
#include "StoreRoundTrip.h"
#include "TestLocales.h"
#include "mPublic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

using namespace mPublic;

namespace {

constexpr CalendarDate kDec7{2012, 12, 7};

class SettingsTest : public ::testing::Test {
protected:
    MemoryStore store;
    SaverState state;
    ServerDirectory directory;
    FontObject font;
    LoadedSettings loaded;

    void Load(const LocaleInfo &locale = LocaleInfo::C(), std::int32_t background = 0)
    {
        state = SaverState{};
        font = FontObject{};
        directory = ServerDirectory{};
        loaded = ReadSettings(store, locale, state, directory, font, background);
    }

    void Put(std::string_view section, std::string_view key, std::string_view text)
    {
        ASSERT_TRUE(store.Write(section, key, text)) << store.LastError();
    }
};

} // namespace

TEST_F(SettingsTest, EmptyStoreGivesTheFirstStartValues)
{
    Load(LocaleInfo::C(), 0x112233);
    EXPECT_EQ(state.PollTimeout, 90);
    EXPECT_EQ(state.TempCorrection, 0.0);
    EXPECT_EQ(state.ReadingDate, kDec7);
    EXPECT_EQ(state.ReadingClock, (ClockTime{9, 24}));
    EXPECT_DOUBLE_EQ(state.ReadingTemperature, -34.6);
    EXPECT_EQ(state.ReadingTime, DateTime(kDec7, ClockTime{9, 24}));
    EXPECT_EQ(state.DisplayFormat, 0);
    EXPECT_TRUE(state.AgeOnlyWhenStale);
    EXPECT_EQ(state.AgeColor, 255);
    EXPECT_EQ(state.AgeMessageMs, 1500);
    EXPECT_EQ(state.AgeCheckMs, 15000);
    EXPECT_EQ(state.ShowAge, 1);
    EXPECT_EQ(state.MoveEvery, 10);
    EXPECT_EQ(state.ProviderIndex, 0);
    EXPECT_TRUE(loaded.numIpText.empty());
    EXPECT_EQ(state.TemperatureColor, 65280);
    EXPECT_EQ(state.Transparency, 0);
    EXPECT_EQ(loaded.backgroundColor, 0x112233);
    const FontObject design;
    EXPECT_EQ(font.Name, design.Name);
    EXPECT_EQ(font.Size, 120.0);
    EXPECT_TRUE(font.Bold);
    EXPECT_TRUE(font.Italic);
    EXPECT_EQ(font.Charset, 204);
    EXPECT_EQ(directory.Row(3).ServerAddresses.at(0), NIVALIS_SERVER_HOST);
    EXPECT_EQ(FormatTemperature(state.ReadingTemperature + state.TempCorrection, state.DisplayFormat), "-34.6");
    EXPECT_EQ(store.writes, 0) << "reading must not write";
    EXPECT_EQ(store.reads, 1) << "all keys come from one read of the store";
}

// The table's default texts are what the read falls back to, and each converts to the
// value the read uses when even the default cannot be had.
TEST(SettingsKeys, DefaultTextsConvertToTheFirstStartValues)
{
    const LocaleInfo c = LocaleInfo::C();
    EXPECT_EQ(keys::TCorrect.Convert(keys::TCorrect.DefaultText, c), 0.0);
    EXPECT_EQ(keys::Date.Convert(keys::Date.DefaultText, c), kDec7);
    EXPECT_EQ(keys::Time.Convert(keys::Time.DefaultText, c), (ClockTime{9, 24}));
    EXPECT_EQ(keys::TmprFrmt.Convert(keys::TmprFrmt.DefaultText, c), 0);
    EXPECT_EQ(keys::IfNotUpd.Convert(keys::IfNotUpd.DefaultText, c), true);
    EXPECT_EQ(keys::TimeColor.Convert(keys::TimeColor.DefaultText, c), kDefaultAgeColor);
    EXPECT_EQ(keys::TOutTime.Convert(keys::TOutTime.DefaultText, c), 3);
    EXPECT_EQ(keys::TViewPeriod.Convert(keys::TViewPeriod.DefaultText, c), 4);
    EXPECT_EQ(keys::ViewDiffTime.Convert(keys::ViewDiffTime.DefaultText, c), 1);
    EXPECT_EQ(keys::SSTCol.Convert(keys::SSTCol.DefaultText, c), kDefaultTemperatureColor);
    EXPECT_EQ(keys::SSTrans.Convert(keys::SSTrans.DefaultText, c), 0);
    EXPECT_EQ(keys::SSBCol.Convert(keys::SSBCol.DefaultText, c), 0);
    const FontObject design;
    EXPECT_EQ(keys::SSFBold.Convert(keys::SSFBold.DefaultText, c), design.Bold);
    EXPECT_EQ(keys::SSFItal.Convert(keys::SSFItal.DefaultText, c), design.Italic);
    EXPECT_EQ(keys::SSFName.DefaultText, design.Name);
    EXPECT_EQ(keys::SSFSize.Convert(keys::SSFSize.DefaultText, c), design.Size);
    EXPECT_EQ(keys::SSFChar.Convert(keys::SSFChar.DefaultText, c), design.Charset);

    // Every key once, in the section it belongs to.
    const std::pair<std::string_view, std::string_view> all[] = {
        {keys::InetIP.Section, keys::InetIP.Key},
        {keys::TimeOut.Section, keys::TimeOut.Key},
        {keys::TCorrect.Section, keys::TCorrect.Key},
        {keys::Date.Section, keys::Date.Key},
        {keys::Time.Section, keys::Time.Key},
        {keys::Temper.Section, keys::Temper.Key},
        {keys::NumIP.Section, keys::NumIP.Key},
        {keys::SSTCol.Section, keys::SSTCol.Key},
        {keys::SSFBold.Section, keys::SSFBold.Key},
        {keys::SSFName.Section, keys::SSFName.Key},
        {keys::SSFItal.Section, keys::SSFItal.Key},
        {keys::SSFSize.Section, keys::SSFSize.Key},
        {keys::SSFChar.Section, keys::SSFChar.Key},
        {keys::TimeColor.Section, keys::TimeColor.Key},
        {keys::TViewPeriod.Section, keys::TViewPeriod.Key},
        {keys::TOutTime.Section, keys::TOutTime.Key},
        {keys::ViewDiffTime.Section, keys::ViewDiffTime.Key},
        {keys::IfNotUpd.Section, keys::IfNotUpd.Key},
        {keys::TmprFrmt.Section, keys::TmprFrmt.Key},
        {keys::SSTrans.Section, keys::SSTrans.Key},
        {keys::SSBCol.Section, keys::SSBCol.Key},
    };
    std::set<std::string_view> names;
    for (const auto &[section, key] : all) {
        EXPECT_TRUE(names.insert(key).second) << key;
        const bool reading = key == "InetIP" || key == "TimeOut" || key == "TCorrect" || key == "Date" || key == "Time"
                             || key == "Temper" || key == "NumIP";
        EXPECT_EQ(section, reading ? kSectionSettings : kSectionSSaver) << key;
    }
}

TEST_F(SettingsTest, TimeOutTexts)
{
    const struct {
        const char *text;
        int seconds;
    } cases[] = {
        {"0", 90}, {"", 90}, {"abc", 90}, {"45", 45}, {"45.5", 46}, {"-5", 90}, {"99999999999", 90},
    };
    for (const auto &c : cases) {
        Put(kSectionSettings, "TimeOut", c.text);
        Load();
        EXPECT_EQ(state.PollTimeout, c.seconds) << c.text;
    }
}

TEST_F(SettingsTest, LastReadingRoundTripDropsSecondsAndKeepsTheRawTemperature)
{
    Put(kSectionSettings, "TCorrect", "1.5");
    Load();
    // Without a stored reading the shown value is still the design value.
    EXPECT_DOUBLE_EQ(state.ReadingTemperature + state.TempCorrection, -34.6);

    state.ReadingDate = CalendarDate{2013, 1, 2};
    state.ReadingClock = ClockTime{9, 24, 59};
    state.ReadingTemperature = -2.5;
    const int writes = store.writes;
    ASSERT_TRUE(SaveTemper2Reg(store, state, LocaleInfo::C()));
    EXPECT_EQ(store.writes, writes + 1) << "the three keys are one write";
    EXPECT_EQ(store.Read(kSectionSettings, "Date", {}), "02.01.2013");
    EXPECT_EQ(store.Read(kSectionSettings, "Time", {}), "9:24");
    EXPECT_EQ(store.Read(kSectionSettings, "Temper", {}), "-2.5");
    Load();
    EXPECT_EQ(state.ReadingClock, (ClockTime{9, 24, 0}));
    EXPECT_EQ(state.ReadingTime, DateTime(CalendarDate{2013, 1, 2}, ClockTime{9, 24}));
    EXPECT_DOUBLE_EQ(state.ReadingTemperature, -2.5);
    EXPECT_DOUBLE_EQ(state.TempCorrection, 1.5);

    store.broken = true;
    EXPECT_FALSE(SaveTemper2Reg(store, state, LocaleInfo::C()));
    EXPECT_FALSE(store.LastError().empty());
}

TEST_F(SettingsTest, CommaLocaleCorrectionAndFontSize)
{
    const LocaleInfo russian = testlocales::Russian();
    Put(kSectionSettings, "TCorrect", LocRealText(-0.5, russian));
    Put(kSectionSSaver, "SSFSize", FontSizeText(13.5, russian));
    EXPECT_EQ(store.Read(kSectionSettings, "TCorrect", {}), "-0,5");
    Load(russian);
    EXPECT_DOUBLE_EQ(state.TempCorrection, -0.5);
    EXPECT_EQ(font.Size, 13.0); // the leading number stops at the comma
    EXPECT_DOUBLE_EQ(state.ReadingTemperature, -34.1);
    ASSERT_TRUE(SaveTemper2Reg(store, state, russian));
    EXPECT_EQ(store.Read(kSectionSettings, "Temper", {}), "-34,1");
    Load(russian);
    EXPECT_DOUBLE_EQ(state.ReadingTemperature, -34.1);
}

TEST_F(SettingsTest, UnconvertibleAndOutOfRangeTextsReadAsDefaults)
{
    const struct {
        std::string_view section;
        const char *key;
        const char *text;
    } edits[] = {
        {kSectionSettings, "TCorrect", "warm"}, {kSectionSettings, "Date", "yesterday"},
        {kSectionSettings, "Time", "noon"},     {kSectionSettings, "Temper", "cold"},
        {kSectionSSaver, "TmprFrmt", "99999"},  {kSectionSSaver, "IfNotUpd", "maybe"},
        {kSectionSSaver, "TimeColor", "red"},   {kSectionSSaver, "TOutTime", "99999999"},
        {kSectionSSaver, "TViewPeriod", "7"},   {kSectionSSaver, "ViewDiffTime", "on"},
        {kSectionSettings, "NumIP", "5"},       {kSectionSSaver, "SSTCol", "1e99"},
        {kSectionSSaver, "SSFBold", "x"},       {kSectionSSaver, "SSFSize", "-3"},
        {kSectionSSaver, "SSFChar", "1e20"},    {kSectionSSaver, "SSTrans", "half"},
        {kSectionSSaver, "SSBCol", "none"},
    };
    for (const auto &e : edits)
        Put(e.section, e.key, e.text);
    Load();
    EXPECT_EQ(state.TempCorrection, 0.0);
    EXPECT_EQ(state.ReadingTime, DateTime(kDec7, ClockTime{9, 24}));
    EXPECT_DOUBLE_EQ(state.ReadingTemperature, -34.6);
    EXPECT_EQ(state.DisplayFormat, 0);
    EXPECT_TRUE(state.AgeOnlyWhenStale);
    EXPECT_EQ(state.AgeColor, 255);
    EXPECT_EQ(state.AgeMessageMs, 1500);
    EXPECT_EQ(state.AgeCheckMs, 15000);
    EXPECT_EQ(state.ShowAge, 1);
    EXPECT_TRUE(loaded.numIpText.empty()) << "an unknown row is guessed again";
    EXPECT_EQ(state.TemperatureColor, 65280);
    EXPECT_TRUE(font.Bold);
    EXPECT_EQ(font.Size, 120.0);
    EXPECT_EQ(font.Charset, 204);
    EXPECT_EQ(state.Transparency, 0);
    EXPECT_EQ(loaded.backgroundColor, 0);
}

TEST_F(SettingsTest, StoredValuesReachStateFontAndDirectory)
{
    const struct {
        std::string_view section;
        const char *key;
        const char *text;
    } keys[] = {
        {kSectionSettings, "InetIP", "198.51.100.7"},
        {kSectionSettings, "NumIP", "4"},
        {kSectionSSaver, "TmprFrmt", "9"},
        {kSectionSSaver, "IfNotUpd", "0"},
        {kSectionSSaver, "TimeColor", "16711680"},
        {kSectionSSaver, "TOutTime", "6"},
        {kSectionSSaver, "TViewPeriod", "1"},
        {kSectionSSaver, "ViewDiffTime", "0"},
        {kSectionSSaver, "SSTCol", "-1"},
        {kSectionSSaver, "SSFBold", "False"},
        {kSectionSSaver, "SSFName", "PT Sans Кириллица"},
        {kSectionSSaver, "SSFItal", "false"},
        {kSectionSSaver, "SSFSize", "48.12346"},
        {kSectionSSaver, "SSFChar", "0"},
        {kSectionSSaver, "SSTrans", "25"},
        {kSectionSSaver, "SSBCol", "8421504"},
    };
    for (const auto &k : keys)
        Put(k.section, k.key, k.text);
    Load();
    EXPECT_EQ(directory.Row(3).ServerAddresses.at(0), "198.51.100.7");
    EXPECT_EQ(loaded.numIpText, "4");
    EXPECT_EQ(state.ProviderIndex, 4);
    EXPECT_EQ(state.DisplayFormat, 9);
    EXPECT_FALSE(state.AgeOnlyWhenStale);
    EXPECT_EQ(state.AgeColor, 16711680);
    EXPECT_EQ(state.AgeMessageMs, 3000);
    EXPECT_EQ(state.AgeCheckMs, 3000);
    EXPECT_EQ(state.ShowAge, 0);
    EXPECT_EQ(state.TemperatureColor, -1);
    EXPECT_FALSE(font.Bold);
    EXPECT_FALSE(font.Italic);
    EXPECT_EQ(font.Name, "PT Sans Кириллица");
    EXPECT_DOUBLE_EQ(font.Size, 48.1235);
    EXPECT_EQ(font.Charset, 0);
    EXPECT_EQ(state.Transparency, 25);
    EXPECT_EQ(loaded.backgroundColor, 8421504);
}

// Every text the program writes reads back through its key's conversion, in every
// locale.
TEST_F(SettingsTest, EveryWrittenTextReadsBackInEveryLocale)
{
    ExpectEveryWrittenTextReadsBack(store, [this] { store.Clear(); });
}

// A first start in each locale shows the design value: the default "Temper" text,
// made in the locale, must convert back.
TEST_F(SettingsTest, FirstStartShowsTheDesignValueInEveryLocale)
{
    for (const auto &[name, locale] : testlocales::RoundTripLocales()) {
        Load(locale);
        EXPECT_EQ(FormatTemperature(state.ReadingTemperature + state.TempCorrection, state.DisplayFormat), "-34.6")
            << name;
    }
}

// A hand-edited correction so large that the default reading (-34.6 minus it) sits at
// the top of the double range: its default text must still convert back.
TEST_F(SettingsTest, ExtremeCorrectionStillGivesTheDefaultReading)
{
    const struct {
        const char *text;
        double value;
    } cases[] = {
        {"-1.7976931348623157e308", -1.7976931348623157e308},
        {"1.7976931348623157e308", 1.7976931348623157e308},
    };
    for (const auto &c : cases) {
        Put(kSectionSettings, "TCorrect", c.text);
        Load();
        EXPECT_EQ(state.TempCorrection, c.value);
        // The default text has at most 15 digits, so it is as near as those allow.
        EXPECT_NEAR(state.ReadingTemperature, -34.6 - c.value, std::fabs(c.value) * 1e-14) << c.text;
    }
}

// The size must be a positive, finite number once rounded to the font's four decimals;
// otherwise the design size stays.
TEST_F(SettingsTest, FontSizeIsCheckedAfterRounding)
{
    const struct {
        const char *text;
        double size;
    } cases[] = {
        {"0.00001", 120.0}, {"0.00004", 120.0},  {"0.0001", 0.0001},
        {"1e305", 120.0},   {"-0.00001", 120.0}, {"72.00004", 72.0},
    };
    for (const auto &c : cases) {
        Put(kSectionSSaver, "SSFSize", c.text);
        Load();
        EXPECT_EQ(font.Size, c.size) << c.text;
    }
}
