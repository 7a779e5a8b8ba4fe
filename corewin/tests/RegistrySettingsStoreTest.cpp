#include "RegistrySettingsStore.h"
#include "StoreRoundTrip.h"
#include "TestLocales.h"
#include "WideText.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mPublic;

namespace {

// Each test keeps its settings under a key of its own, removed afterwards, so that tests
// running side by side in one Wine prefix never meet, and the user's own are not touched.
class RegistryStoreTest : public ::testing::Test {
protected:
    std::wstring root = L"Software\\NivalisTests\\" + std::to_wstring(GetCurrentProcessId()) + L"-"
                        + Widen(::testing::UnitTest::GetInstance()->current_test_info()->name());
    RegistrySettingsStore store{root};
    SaverState state;
    ServerDirectory directory;
    FontObject font;
    LoadedSettings loaded;

    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str()); }

    void Load(const LocaleInfo &locale = LocaleInfo::C())
    {
        state = SaverState{};
        font = FontObject{};
        directory = ServerDirectory{};
        loaded = ReadSettings(store, locale, state, directory, font, 0);
    }

    // A value set behind the store's back, as a user or a tool may.
    void SetRaw(std::string_view section, const wchar_t *name, DWORD type, const void *data, std::size_t bytes)
    {
        const std::wstring path = root + L"\\" + Widen(section);
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name, type, data, static_cast<DWORD>(bytes)),
                  ERROR_SUCCESS);
    }

    // The type and raw text of a value as the registry holds it.
    std::pair<DWORD, std::wstring> Raw(std::string_view section, const wchar_t *name)
    {
        const std::wstring path = root + L"\\" + Widen(section);
        DWORD type = 0;
        DWORD bytes = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &bytes)
            != ERROR_SUCCESS)
            return {REG_NONE, L"(absent)"};
        std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1);
        RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, text.data(), &bytes);
        return {type, text.data()};
    }
};

} // namespace

TEST_F(RegistryStoreTest, EveryWrittenTextReadsBackInEveryLocale)
{
    ExpectEveryWrittenTextReadsBack(store, [this] { RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str()); });
}

// What the store keeps is what Temper.ini holds on Linux, as REG_SZ: the comma of a comma
// locale, a Cyrillic face name, each key in its section.
TEST_F(RegistryStoreTest, TextsAreKeptAsRegSzInTheirSections)
{
    Load();
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, root.c_str(), 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND)
        << "reading must not create the key";
    const LocaleInfo russian = testlocales::Russian();
    ASSERT_TRUE(store.Write(kSectionSettings, "TCorrect", LocRealText(-0.5, russian))) << store.LastError();
    ASSERT_TRUE(store.Write(kSectionSSaver, {{"SSFName", "PT Sans Кириллица"}, {"SSTrans", "25"}}));
    EXPECT_EQ(Raw(kSectionSettings, L"TCorrect"), std::make_pair(DWORD{REG_SZ}, std::wstring(L"-0,5")));
    EXPECT_EQ(Raw(kSectionSSaver, L"SSFName"), std::make_pair(DWORD{REG_SZ}, Widen("PT Sans Кириллица")));
    EXPECT_EQ(Raw(kSectionSSaver, L"SSTrans"), std::make_pair(DWORD{REG_SZ}, std::wstring(L"25")));
    EXPECT_EQ(store.Read(kSectionSettings, "SSTrans", "absent"), "absent");
    Load(russian);
    EXPECT_DOUBLE_EQ(state.TempCorrection, -0.5);
    EXPECT_EQ(font.Name, "PT Sans Кириллица");
    EXPECT_EQ(state.Transparency, 25);
}

// Values a user or another program put there: only a REG_SZ text of a sane length is a
// setting; everything else reads as the key's default, and the next write of the key
// makes it a REG_SZ text again.
TEST_F(RegistryStoreTest, ValuesOfTheWrongTypeOrLengthReadAsTheDefault)
{
    const DWORD number = 45;
    const ULONGLONG wide = 45;
    const wchar_t multi[] = L"45\0\0";
    const wchar_t expand[] = L"45";
    const unsigned char binary[] = {'4', 0, '5', 0, 0, 0};
    const std::wstring longText = L"45" + std::wstring(RegistrySettingsStore::kMaxValueChars, L' ');
    const std::wstring hugeText(1024 * 1024, L'4');
    const struct {
        const char *name;
        DWORD type;
        const void *data;
        std::size_t bytes;
    } cases[] = {
        {"REG_DWORD", REG_DWORD, &number, sizeof number},
        {"REG_QWORD", REG_QWORD, &wide, sizeof wide},
        {"REG_MULTI_SZ", REG_MULTI_SZ, multi, sizeof multi},
        {"REG_EXPAND_SZ", REG_EXPAND_SZ, expand, sizeof expand},
        {"REG_BINARY", REG_BINARY, binary, sizeof binary},
        {"REG_NONE", REG_NONE, binary, sizeof binary},
        {"over-long REG_SZ", REG_SZ, longText.c_str(), (longText.size() + 1) * sizeof(wchar_t)},
        {"2 MiB REG_SZ", REG_SZ, hugeText.c_str(), (hugeText.size() + 1) * sizeof(wchar_t)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str());
        SetRaw(kSectionSettings, L"TimeOut", c.type, c.data, c.bytes);
        SetRaw(kSectionSettings, L"Temper", c.type, c.data, c.bytes);
        SetRaw(kSectionSSaver, L"SSFName", c.type, c.data, c.bytes);
        SetRaw(kSectionSSaver, L"SSTrans", REG_SZ, L"25", sizeof L"25");
        Load();
        EXPECT_EQ(state.PollTimeout, 90);
        EXPECT_DOUBLE_EQ(state.ReadingTemperature, -34.6);
        EXPECT_EQ(font.Name, "Times New Roman");
        EXPECT_EQ(state.Transparency, 25) << "the sane values beside them are read";

        state.ReadingTemperature = -7.5;
        ASSERT_TRUE(SaveTemper2Reg(store, state, LocaleInfo::C())) << store.LastError();
        EXPECT_EQ(Raw(kSectionSettings, L"Temper"), std::make_pair(DWORD{REG_SZ}, std::wstring(L"-7.5")));
        Load();
        EXPECT_DOUBLE_EQ(state.ReadingTemperature, -7.5);
    }
}

// Bytes the registry does not check: no closing NUL, an odd count, text after a NUL.
TEST_F(RegistryStoreTest, RegSzIsReadUpToItsFirstNul)
{
    const wchar_t unterminated[] = {L'4', L'5'};
    const unsigned char odd[] = {'4', 0, '5', 0, '7'};
    const wchar_t inner[] = L"45\0"
                            L"99";
    SetRaw(kSectionSettings, L"TimeOut", REG_SZ, unterminated, sizeof unterminated);
    SetRaw(kSectionSettings, L"NumIP", REG_SZ, odd, sizeof odd);
    SetRaw(kSectionSSaver, L"TmprFrmt", REG_SZ, inner, sizeof inner);
    SetRaw(kSectionSettings, L"InetIP", REG_SZ, L"", sizeof L"");
    const SettingsSnapshot stored = store.ReadAll();
    EXPECT_EQ(stored.Read(kSectionSettings, "TimeOut", {}), "45");
    EXPECT_EQ(stored.Read(kSectionSettings, "NumIP", {}), "45");
    EXPECT_EQ(stored.Read(kSectionSSaver, "TmprFrmt", {}), "45");
    EXPECT_EQ(stored.Read(kSectionSettings, "InetIP", "absent"), "");
}

// A store that cannot be written says so, with a reason, and a text the registry would
// not give back as written is refused before anything is written.
TEST_F(RegistryStoreTest, WriteFailuresAreReportedWithAReason)
{
    const std::string refused[] = {std::string("4\0"
                                               "5",
                                               3),
                                   std::string(RegistrySettingsStore::kMaxValueChars + 1, 'x')};
    for (const std::string &text : refused) {
        EXPECT_FALSE(store.Write(kSectionSSaver, {{"SSTrans", "25"}, {"SSFName", text}}));
        EXPECT_FALSE(store.LastError().empty());
        EXPECT_EQ(store.Read(kSectionSSaver, "SSTrans", "absent"), "absent");
    }
    EXPECT_TRUE(store.Write(kSectionSSaver, "SSFName", std::string(RegistrySettingsStore::kMaxValueChars, 'x')))
        << store.LastError();
    EXPECT_TRUE(store.LastError().empty());

    // A key kept only in memory cannot hold one that lasts: creating the section fails.
    const std::wstring volatileRoot = root + L"\\Volatile";
    HKEY volatileKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, volatileRoot.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &volatileKey, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(volatileKey);
    RegistrySettingsStore underVolatile(volatileRoot + L"\\Temper");
    EXPECT_FALSE(underVolatile.Write(kSectionSettings, "Date", "07.12.2012"));
    EXPECT_NE(underVolatile.LastError().find("Temper\\Settings"), std::string::npos) << underVolatile.LastError();
}
