// The programs as the system's hosts start them, from a Windows program of the test's
// own. "/p HWND" in the forms Windows writes, into a window of this process: the saver's
// child covers the client area and goes, and its process ends, when the host's window is
// destroyed; a number that names no window ends the program with status 2. (What the
// child draws is checked in-process, in SaverWindowTest: Wine does not show one process's
// drawing in another's window.) "/c:HWND": the settings dialog owned by that window,
// where Cancel writes none of the settings and OK writes what was changed.
#include "MessagePump.h"
#include "frmOptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A started program, ended by force if the test leaves it running.
class ProgramRun {
public:
    PROCESS_INFORMATION process{};

    ~ProgramRun()
    {
        if (process.hProcess) {
            TerminateProcess(process.hProcess, 9);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
    }

    bool Start(const wchar_t *path, const std::wstring &arguments)
    {
        std::wstring commandLine = L"\"" + std::wstring(path) + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        return CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process);
    }

    // Serves this thread's windows (the host's) while waiting for the program to end.
    std::optional<DWORD> WaitForExit(DWORD milliseconds)
    {
        const bool ended =
            PumpUntil([&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }, milliseconds);
        if (!ended)
            return std::nullopt;
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        return status;
    }
};

HWND MakeHostWindow(int width, int height)
{
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    return CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, frame.right - frame.left,
                           frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// The first window of the process among the children of parent (or, with parent null,
// among the top-level windows that owner owns).
HWND WindowOf(DWORD processId, HWND parent, HWND owner = nullptr)
{
    for (HWND window = FindWindowExW(parent, nullptr, nullptr, nullptr); window;
         window = FindWindowExW(parent, window, nullptr, nullptr)) {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        if (id == processId && (parent || GetWindow(window, GW_OWNER) == owner))
            return window;
    }
    return nullptr;
}

struct RunCase {
    const char *name;
    const wchar_t *path;
    const wchar_t *switchText; // followed by the handle's number
};

void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

class PreviewRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(PreviewRun, IsAVisibleChildOverTheClientAreaAndEndsWithTheHostsWindow)
{
    HWND host = MakeHostWindow(300, 200);
    ASSERT_NE(host, nullptr);
    ProgramRun run;
    ASSERT_TRUE(run.Start(GetParam().path, GetParam().switchText + std::to_wstring(HandleToLong(host))));

    HWND child = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            child = WindowOf(run.process.dwProcessId, host);
            return child && IsWindowVisible(child);
        },
        30000))
        << "no visible child of the host's window";
    EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_CHILD);
    RECT client{};
    RECT inner{};
    GetClientRect(host, &client);
    GetWindowRect(child, &inner);
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT *>(&inner), 2);
    EXPECT_EQ(inner.left, 0);
    EXPECT_EQ(inner.top, 0);
    EXPECT_EQ(inner.right, client.right);
    EXPECT_EQ(inner.bottom, client.bottom);
    // It stays a preview: nothing ends it while the host's window lives.
    EXPECT_FALSE(run.WaitForExit(1000));

    DestroyWindow(host);
    EXPECT_EQ(run.WaitForExit(2000), std::optional<DWORD>(0)) << "the program outlived the host's window by 2 s";
}

TEST_P(PreviewRun, IntoANumberThatIsNoWindowEndsWithStatusTwo)
{
    HWND gone = MakeHostWindow(100, 100);
    ASSERT_NE(gone, nullptr);
    const long number = HandleToLong(gone);
    DestroyWindow(gone);
    ProgramRun run;
    ASSERT_TRUE(run.Start(GetParam().path, GetParam().switchText + std::to_wstring(number)));
    EXPECT_EQ(run.WaitForExit(30000), std::optional<DWORD>(2));
}

INSTANTIATE_TEST_SUITE_P(Programs, PreviewRun,
                         ::testing::Values(RunCase{"Nivalis", NIVALIS_SCR, L"/p "},
                                           RunCase{"NivalisX", NIVALISX_SCR, L"/P:"}),
                         [](const ::testing::TestParamInfo<RunCase> &info) { return std::string(info.param.name); });

// What the programs stored, in the prefix the test runs in.
std::optional<std::wstring> Stored(const wchar_t *section, const wchar_t *key)
{
    const std::wstring path = std::wstring(L"Software\\Temper\\") + section;
    wchar_t text[256] = {};
    DWORD bytes = sizeof text;
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), key, RRF_RT_REG_SZ, nullptr, text, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(text);
}

// Opens the dialog of PATH /c:HWND over a window of its own, lets `change` act on it,
// presses `button` and waits for the program to end.
void RunSettings(const wchar_t *path, int button, const std::function<void(HWND)> &change)
{
    HWND owner = MakeHostWindow(500, 400);
    ASSERT_NE(owner, nullptr);
    ProgramRun run;
    ASSERT_TRUE(run.Start(path, L"/c:" + std::to_wstring(HandleToLong(owner))));
    HWND dialog = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            dialog = WindowOf(run.process.dwProcessId, nullptr, owner);
            return dialog && IsWindowVisible(dialog);
        },
        30000))
        << "no dialog owned by the window";
    // Centred on its owner.
    RECT ownerRect{};
    RECT dialogRect{};
    GetWindowRect(owner, &ownerRect);
    GetWindowRect(dialog, &dialogRect);
    EXPECT_NEAR((dialogRect.left + dialogRect.right) / 2, (ownerRect.left + ownerRect.right) / 2, 2);
    EXPECT_NEAR((dialogRect.top + dialogRect.bottom) / 2, (ownerRect.top + ownerRect.bottom) / 2, 2);

    change(dialog);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    EXPECT_EQ(run.WaitForExit(10000), std::optional<DWORD>(0));
    DestroyWindow(owner);
}

TEST(SettingsRun, CancelWritesNoSettingAndOkWritesTheChange)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Temper\\SSaver");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Temper\\Settings", L"NumIP");

    RunSettings(NIVALIS_SCR, IDCANCEL,
                [](HWND dialog) { SendDlgItemMessageW(dialog, frmOptions::CmbFormat, CB_SETCURSEL, 7, 0); });
    EXPECT_EQ(Stored(L"SSaver", L"TmprFrmt"), std::nullopt);
    EXPECT_EQ(Stored(L"Settings", L"NumIP"), std::nullopt);
    // Either button ends the run with the unload, which keeps the last reading.
    EXPECT_NE(Stored(L"Settings", L"Temper"), std::nullopt);

    RunSettings(NIVALISX_SCR, IDOK,
                [](HWND dialog) { SendDlgItemMessageW(dialog, frmOptions::CmbFormat, CB_SETCURSEL, 7, 0); });
    EXPECT_EQ(Stored(L"SSaver", L"TmprFrmt"), std::optional<std::wstring>(L"7"));
}

} // namespace
