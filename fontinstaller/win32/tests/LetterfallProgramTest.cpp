// Letterfall.exe as the user starts it: the real program in the pass's Wine prefix,
// its message box read from its window and answered as a user would.
#include "FontInstaller.h"
#include "WideText.h"
#include "WindowsFontPlatform.h"
#include "frmMain.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The text control of a message box; Windows and Wine give it this id.
constexpr int kMessageBoxTextId = 0xFFFF;

std::vector<char> ReadAll(const std::wstring &path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::wstring UsersFontsFolder()
{
    wchar_t *local = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)))
        folder = std::wstring(local) + L"\\Microsoft\\Windows\\Fonts";
    CoTaskMemFree(local);
    return folder;
}

std::wstring FontsValue(const wchar_t *name)
{
    wchar_t data[1024] = {};
    DWORD size = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, WindowsFontPlatform::kFontsKey, name, RRF_RT_REG_SZ, nullptr, data, &size)
        != ERROR_SUCCESS)
        return L"<missing>";
    return data;
}

struct BoxSearch {
    DWORD process;
    HWND box;
};

BOOL CALLBACK FindBox(HWND window, LPARAM param)
{
    auto *search = reinterpret_cast<BoxSearch *>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t cls[64] = {};
    GetClassNameW(window, cls, 64);
    if (owner == search->process && IsWindowVisible(window) && std::wstring(cls) == L"#32770") {
        search->box = window;
        return FALSE;
    }
    return TRUE;
}

struct ProgramOutcome {
    std::wstring title;
    std::wstring text;
    bool okOnly = false;
    DWORD status = STILL_ACTIVE;
};

// Starts the program, waits for its message box, reads it, presses OK and waits for
// the program to end.
ProgramOutcome RunLetterfall()
{
    ProgramOutcome run;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = std::wstring(L"\"") + LETTERFALL_EXE + L"\"";
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ADD_FAILURE() << "Letterfall.exe did not start: " << GetLastError();
        return run;
    }
    BoxSearch search{process.dwProcessId, nullptr};
    for (int tries = 0; tries < 600 && !search.box; ++tries) {
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
        if (!search.box && WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0)
            break;
    }
    if (search.box) {
        wchar_t buffer[2048] = {};
        GetWindowTextW(search.box, buffer, 2048);
        run.title = buffer;
        GetDlgItemTextW(search.box, kMessageBoxTextId, buffer, 2048);
        run.text = buffer;
        run.okOnly = GetDlgItem(search.box, IDOK) && !GetDlgItem(search.box, IDCANCEL) && !GetDlgItem(search.box, IDYES)
                     && !GetDlgItem(search.box, IDNO);
        PostMessageW(search.box, WM_COMMAND, IDOK, 0);
    } else {
        ADD_FAILURE() << "Letterfall.exe showed no message box within 60 s";
        TerminateProcess(process.hProcess, 99);
    }
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "Letterfall.exe still runs 60 s after its box was answered";
        TerminateProcess(process.hProcess, 99);
    }
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

// One sequence, as the runs share the user's fonts folder and key: a folder that cannot
// be made, then an installation, then the same again over a damaged copy.
TEST(LetterfallProgram, TellsAFailureThenInstallsForTheUserAndReplacesOnTheNextRun)
{
    const std::wstring folder = UsersFontsFolder();
    ASSERT_FALSE(folder.empty());
    const std::wstring bold = folder + L"\\PTS75F.ttf";
    const std::wstring boldItalic = folder + L"\\PTS76F.ttf";

    // A file where the fonts folder belongs: the user hears which folder, and why.
    SHCreateDirectoryExW(nullptr, folder.substr(0, folder.find_last_of(L'\\')).c_str(), nullptr);
    RemoveDirectoryW(folder.c_str());
    DeleteFileW(bold.c_str());
    DeleteFileW(boldItalic.c_str());
    {
        std::ofstream blocker(folder.c_str());
        blocker << "not a folder";
    }
    ProgramOutcome failed = RunLetterfall();
    EXPECT_EQ(failed.status, 1u);
    const std::wstring expectedStart = Widen(FontInstaller::kNoFolderMessage) + L"\r\n" + folder + L": ";
    EXPECT_EQ(failed.text.substr(0, expectedStart.size()), expectedStart) << Narrow(failed.text);
    EXPECT_GT(failed.text.size(), expectedStart.size()) << "the reason is missing";
    ASSERT_TRUE(DeleteFileW(folder.c_str()));

    ProgramOutcome installed = RunLetterfall();
    EXPECT_EQ(installed.title, L"Letterfall");
    EXPECT_EQ(installed.text, Widen(FontInstaller::kSuccessMessage));
    EXPECT_TRUE(installed.okOnly);
    EXPECT_EQ(installed.status, 0u);
    const std::vector<char> boldPackage = ReadAll(LETTERFALL_PACKAGE_FONT_BOLD);
    const std::vector<char> boldItalicPackage = ReadAll(LETTERFALL_PACKAGE_FONT_BOLD_ITALIC);
    ASSERT_FALSE(boldPackage.empty());
    EXPECT_EQ(ReadAll(bold), boldPackage);
    EXPECT_EQ(ReadAll(boldItalic), boldItalicPackage);
    // Named for the next sign-in under the full names the files give themselves.
    EXPECT_EQ(FontsValue(L"PT Sans Bold (TrueType)"), bold);
    EXPECT_EQ(FontsValue(L"PT Sans Bold Italic (TrueType)"), boldItalic);

    // A damaged copy from before is replaced, and a second run is no failure.
    {
        std::ofstream stale(bold.c_str(), std::ios::binary | std::ios::trunc);
        stale << std::string(600000, 'x');
    }
    ProgramOutcome again = RunLetterfall();
    EXPECT_EQ(again.text, Widen(FontInstaller::kSuccessMessage));
    EXPECT_EQ(again.status, 0u);
    EXPECT_EQ(ReadAll(bold), boldPackage);
    EXPECT_EQ(ReadAll(boldItalic), boldItalicPackage);
    EXPECT_EQ(GetFileAttributesW((bold + L".new").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(LetterfallBoxText, UsesWindowsLineBreaks)
{
    EXPECT_EQ(frmMain::BoxText("Не могу\nC:\\x\\A.ttf\n"), L"Не могу\r\nC:\\x\\A.ttf\r\n");
}

} // namespace
