#include "FontObject.h"
#include "MemoryStore.h"
#include "OptionsDialogModel.h"
#include "SaverState.h"
#include "ServerDirectory.h"
#include "SettingsKeys.h"
#include "TestLocales.h"
#include "mPublic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace {

using Bar = OptionsDialogModel::Bar;
using Box = OptionsDialogModel::Box;

// A store loaded the way the saver loads it at start-up, and the dialog on it.
class OptionsModel : public ::testing::Test {
protected:
    void Put(std::string_view section, std::string_view key, std::string_view text)
    {
        ASSERT_TRUE(m_store.Write(section, key, text));
    }

    OptionsDialogModel &Open(const LocaleInfo &locale = testlocales::C())
    {
        m_state = SaverState{};
        m_font = FontObject{};
        m_directory = ServerDirectory{};
        mPublic::ReadSettings(m_store, locale, m_state, m_directory, m_font, 0);
        m_model = std::make_unique<OptionsDialogModel>(m_state, m_font, m_store, m_directory, locale);
        m_store.Clear(); // what OK writes is all the store holds then
        m_store.writes = 0;
        return *m_model;
    }

    std::string Stored(std::string_view section, std::string_view key) const
    {
        return m_store.Read(section, key, "<none>");
    }

    // Saves, failing the test on a refused write.
    void Ok()
    {
        const auto failure = m_model->Save();
        ASSERT_FALSE(failure) << failure->Message();
    }

    MemoryStore m_store;
    SaverState m_state;
    FontObject m_font;
    ServerDirectory m_directory;
    std::unique_ptr<OptionsDialogModel> m_model;
};

TEST_F(OptionsModel, FreshStoreOpensOnTheDefaultsAndOkWritesAllSeventeenKeysInOrder)
{
    OptionsDialogModel &model = Open();
    EXPECT_EQ(model.Text(Bar::TimeOpros), "1.5");
    EXPECT_EQ(model.Text(Bar::T), "0");
    EXPECT_EQ(model.Text(Bar::MsgPeriod), "4");
    EXPECT_EQ(model.Text(Bar::MsgTOut), "1.5");
    EXPECT_EQ(model.Text(Bar::Trans), " Прозрачность 0% ");
    EXPECT_EQ(model.FormatSamples()[0], "-34.6");
    EXPECT_EQ(model.FormatSamples()[4], "-34.6 °C");
    EXPECT_EQ(model.FormatSamples()[9], "-35 °C");
    EXPECT_EQ(model.ProviderNames(), m_directory.DisplayNames());
    EXPECT_TRUE(model.ShowAge());
    EXPECT_TRUE(model.MessageControlsEnabled());
    EXPECT_TRUE(model.AgeOnlyWhenStale());
    EXPECT_EQ(m_store.writes, 0); // opening writes nothing

    const std::pair<std::string_view, std::string_view> expected[] = {
        {"NumIP", "0"},        {"TimeOut", "90"},    {"TCorrect", "0"},
        {"SSTCol", "65280"},   {"SSFBold", "True"},  {"SSFName", "Times New Roman"},
        {"SSFItal", "True"},   {"SSFSize", "120"},   {"SSFChar", "204"},
        {"TimeColor", "255"},  {"TViewPeriod", "4"}, {"TOutTime", "3"},
        {"ViewDiffTime", "1"}, {"IfNotUpd", "1"},    {"TmprFrmt", "0"},
        {"SSTrans", "0"},      {"SSBCol", "0"},
    };
    const auto writes = model.KeyTexts();
    ASSERT_EQ(writes.size(), std::size(expected));
    for (std::size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].key, expected[i].first) << i;
        EXPECT_EQ(writes[i].text, expected[i].second) << expected[i].first;
        EXPECT_EQ(writes[i].section, i < 3 ? mPublic::kSectionSettings : mPublic::kSectionSSaver) << i;
    }
    Ok();
    EXPECT_EQ(m_store.writes, 17);
    EXPECT_EQ(Stored(mPublic::kSectionSSaver, "SSBCol"), "0");
    EXPECT_EQ(m_state.PollTimeout, 90);
}

TEST_F(OptionsModel, StoredPeriodsOpenAndSaveOnTheirStep)
{
    const struct {
        const char *stored;
        const char *shown;
        std::int32_t saved;
    } cases[] = {
        {"10", "10s", 10},
        {"45", "0.5", 30},
        {"75", "1.5", 90},
        {"1800", "30", 1800},
        {"5", "5s", 5},
        // Hand-edited values outside 5..1800 s are brought into the range.
        {"2", "5s", 5},
        {"5000", "30", 1800},
    };
    for (const auto &c : cases) {
        Put(mPublic::kSectionSettings, "TimeOut", c.stored);
        OptionsDialogModel &model = Open();
        EXPECT_EQ(model.Text(Bar::TimeOpros), c.shown) << c.stored;
        Ok();
        EXPECT_EQ(Stored(mPublic::kSectionSettings, "TimeOut"), std::to_string(c.saved)) << c.stored;
        EXPECT_EQ(m_state.PollTimeout, c.saved);
    }
}

TEST_F(OptionsModel, ShortPeriodsNeedAModifierAndFallBackToHalfAMinuteWithoutOne)
{
    Put(mPublic::kSectionSettings, "TimeOut", "30");
    OptionsDialogModel &model = Open();
    ASSERT_EQ(model.Position(Bar::TimeOpros), -60);
    EXPECT_EQ(model.Move(Bar::TimeOpros, -61), -60);
    EXPECT_EQ(model.Text(Bar::TimeOpros), "0.5");
    EXPECT_EQ(model.Move(Bar::TimeOpros, -59), -59);
    EXPECT_EQ(model.Text(Bar::TimeOpros), "1");

    model.SetModifierHeld(true);
    const std::pair<int, const char *> shortOnes[] = {{-61, "15s"}, {-62, "10s"}, {-63, "5s"}, {-70, "5s"}};
    for (const auto &[position, shown] : shortOnes) {
        model.Move(Bar::TimeOpros, position);
        EXPECT_EQ(model.Text(Bar::TimeOpros), shown) << position;
    }
    EXPECT_EQ(model.PollSeconds(), 5);

    // Once shown, the next change without a modifier that stays short goes back to 0.5.
    model.SetModifierHeld(false);
    EXPECT_EQ(model.Move(Bar::TimeOpros, -62), -60);
    Ok();
    EXPECT_EQ(Stored(mPublic::kSectionSettings, "TimeOut"), "30");
}

TEST_F(OptionsModel, BarTextsAlongEachRange)
{
    OptionsDialogModel &model = Open();
    const struct {
        Bar bar;
        int position;
        const char *shown;
    } cases[] = {
        {Bar::T, -201, "10"},
        {Bar::T, -1, "-10"},
        {Bar::T, -102, "0.1"},
        {Bar::T, -98, "-0.3"},
        {Bar::T, -116, "1.5"},
        {Bar::T, -500, "10"},
        {Bar::MsgPeriod, 1, "20"},
        {Bar::MsgPeriod, 2, "12"},
        {Bar::MsgPeriod, 3, "6"},
        {Bar::MsgPeriod, 6, "1"},
        {Bar::MsgTOut, -6, "3.0"},
        {Bar::MsgTOut, -5, "2.5"},
        {Bar::MsgTOut, -1, "0.5"},
        {Bar::Trans, 25, " Прозрачность 25% "},
        {Bar::Trans, 90, " Прозрачность 50% "},
    };
    for (const auto &c : cases) {
        model.Move(c.bar, c.position);
        EXPECT_EQ(model.Text(c.bar), c.shown) << c.position;
    }
    model.Move(Bar::T, -96);
    model.Move(Bar::MsgPeriod, 2);
    model.Move(Bar::MsgTOut, -5);
    Ok();
    EXPECT_EQ(Stored(mPublic::kSectionSettings, "TCorrect"), "-0.5");
    EXPECT_DOUBLE_EQ(m_state.TempCorrection, -0.5);
    EXPECT_EQ(Stored(mPublic::kSectionSSaver, "TViewPeriod"), "2");
    EXPECT_EQ(Stored(mPublic::kSectionSSaver, "TOutTime"), "5");
    EXPECT_EQ(Stored(mPublic::kSectionSSaver, "SSTrans"), "50");
}

TEST_F(OptionsModel, CommaLocaleShowsAndStoresItsSeparatorButSamplesKeepThePoint)
{
    const LocaleInfo russian = testlocales::Russian();
    Put(mPublic::kSectionSettings, "TCorrect", "-0,3");
    Put(mPublic::kSectionSSaver, "SSFSize", "13.5");
    OptionsDialogModel &model = Open(russian);
    EXPECT_EQ(model.Text(Bar::T), "-0,3");
    EXPECT_EQ(model.Text(Bar::MsgTOut), "1,5");
    EXPECT_EQ(model.Text(Bar::TimeOpros), "1,5");
    EXPECT_EQ(model.FormatSamples()[0], "-34.6");
    model.Move(Bar::T, model.Position(Bar::T) + 1);
    Ok();
    EXPECT_EQ(Stored(mPublic::kSectionSettings, "TCorrect"), "-0,4");
    EXPECT_EQ(mPublic::LocReal(Stored(mPublic::kSectionSettings, "TCorrect"), russian), -0.4);
    EXPECT_EQ(Stored(mPublic::kSectionSSaver, "SSFSize"), "13,5");
}

TEST_F(OptionsModel, StoredChoicesOpenAsSavedAndHandEditedOnesAreClamped)
{
    Put(mPublic::kSectionSettings, "NumIP", "4");
    Put(mPublic::kSectionSSaver, "TmprFrmt", "7");
    Put(mPublic::kSectionSSaver, "IfNotUpd", "False");
    Put(mPublic::kSectionSSaver, "ViewDiffTime", "0");
    Put(mPublic::kSectionSSaver, "SSTrans", "25");
    Put(mPublic::kSectionSSaver, "SSBCol", "-1");
    Put(mPublic::kSectionSSaver, "TimeColor", "16711680");
    Put(mPublic::kSectionSSaver, "TViewPeriod", "6");
    OptionsDialogModel &model = Open();
    EXPECT_EQ(model.ProviderIndex(), 4);
    EXPECT_EQ(model.FormatIndex(), 7);
    EXPECT_FALSE(model.AgeOnlyWhenStale());
    EXPECT_FALSE(model.MessageControlsEnabled());
    EXPECT_EQ(model.Text(Bar::Trans), " Прозрачность 25% ");
    EXPECT_EQ(model.Color(Box::BackColor), -1);
    // The message's values are kept while the controls are off.
    Ok();
    const std::pair<const char *, const char *> values[] = {
        {"TmprFrmt", "7"}, {"IfNotUpd", "0"},    {"ViewDiffTime", "0"},     {"SSTrans", "25"},
        {"SSBCol", "-1"},  {"TViewPeriod", "6"}, {"TimeColor", "16711680"},
    };
    for (const auto &[key, text] : values)
        EXPECT_EQ(Stored(mPublic::kSectionSSaver, key), text) << key;
    EXPECT_EQ(m_state.ProviderIndex, 4);

    Put(mPublic::kSectionSSaver, "SSTrans", "90");
    Put(mPublic::kSectionSSaver, "TmprFrmt", "12");
    Put(mPublic::kSectionSettings, "TCorrect", "-1e300");
    Put(mPublic::kSectionSSaver, "TOutTime", "40");
    Put(mPublic::kSectionSSaver, "ViewDiffTime", "2");
    OptionsDialogModel &edited = Open();
    EXPECT_EQ(edited.Position(Bar::Trans), 50);
    EXPECT_EQ(edited.FormatIndex(), 9);
    EXPECT_EQ(edited.Text(Bar::T), "-10");
    EXPECT_EQ(edited.Text(Bar::MsgTOut), "3.0");
    EXPECT_FALSE(edited.ShowAge()); // the saver runs the age check for 1 only
}

TEST_F(OptionsModel, ChangedControlsAndFontAreWrittenAtOk)
{
    OptionsDialogModel &model = Open(testlocales::German());
    model.SetProviderIndex(2);
    model.SetFormatIndex(5);
    model.SetShowAge(false);
    model.SetAgeOnlyWhenStale(false);
    model.SetColor(Box::FontColor, 0x123456);
    model.SetColor(Box::MsgColor, 0xFF);
    model.SetColor(Box::BackColor, 0xFF0000);
    model.Font().Name = "PT Sans";
    model.Font().Size = 13.5;
    model.Font().Bold = false;
    Ok();
    const std::pair<const char *, const char *> values[] = {
        {"SSTCol", "1193046"}, {"SSFBold", "False"}, {"SSFName", "PT Sans"},
        {"SSFSize", "13,5"},   {"TimeColor", "255"}, {"ViewDiffTime", "0"},
        {"IfNotUpd", "0"},     {"TmprFrmt", "5"},    {"SSBCol", "16711680"},
    };
    for (const auto &[key, text] : values)
        EXPECT_EQ(Stored(mPublic::kSectionSSaver, key), text) << key;
    EXPECT_EQ(Stored(mPublic::kSectionSettings, "NumIP"), "2");
    EXPECT_EQ(m_font.Name, "PT Sans"); // the label's own font object
}

TEST_F(OptionsModel, RefusedWriteNamesTheKeyAndLeavesTheStateForAnotherTry)
{
    OptionsDialogModel &model = Open();
    model.Move(Bar::TimeOpros, -54); // 3.5 minutes
    m_store.broken = true;
    const auto failure = model.Save();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->key, "NumIP");
    EXPECT_EQ(failure->Message(), "Не удалось записать настройки (NumIP).\nthe store is broken");
    EXPECT_EQ(m_state.PollTimeout, 90);

    m_store.broken = false;
    Ok();
    EXPECT_EQ(m_state.PollTimeout, 210);
    EXPECT_EQ(Stored(mPublic::kSectionSettings, "TimeOut"), "210");
}

} // namespace
