#include "DialogFonts.h"
#include "FontObject.h"
#include "LogFont.h"
#include "OptionsDialogLayout.h"
#include "MemoryStore.h"
#include "OptionsDialog.h"
#include "SaverState.h"
#include "ServerDirectory.h"
#include "SettingsKeys.h"
#include "TestLocales.h"
#include "frmOptions.h"
#include "mColorSelect.h"
#include "mPublic.h"

#include <commctrl.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Id = frmOptions::ControlId;

std::wstring TextOf(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Runs action on the first window of the thread owned by owner that comes up, from inside
// whatever modal loop is running then (a message box, a chooser).
std::function<void(HWND)> g_onOwned;
HWND g_owner = nullptr;
void CALLBACK LookForOwned(HWND, UINT, UINT_PTR timer, DWORD)
{
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM timerId) -> BOOL {
            if (GetWindow(window, GW_OWNER) != g_owner || !IsWindowVisible(window))
                return TRUE;
            KillTimer(nullptr, static_cast<UINT_PTR>(timerId));
            auto action = std::move(g_onOwned);
            g_onOwned = nullptr;
            if (action)
                action(window);
            return FALSE;
        },
        static_cast<LPARAM>(timer));
}
void WhenOwnedWindow(HWND owner, std::function<void(HWND)> action)
{
    g_owner = owner;
    g_onOwned = std::move(action);
    SetTimer(nullptr, 0, 20, LookForOwned);
}

// A store loaded the way the saver loads it at start-up, and the dialog on it, created
// and still hidden; a test drives it with the messages its controls would send.
class Win32OptionsDialog : public ::testing::Test {
protected:
    void Put(std::string_view section, std::string_view key, std::string_view text)
    {
        ASSERT_TRUE(m_store.Write(section, key, text));
    }

    frmOptions &Open(const LocaleInfo &locale = testlocales::C(), HWND owner = nullptr)
    {
        m_state = SaverState{};
        m_font = FontObject{};
        mPublic::ReadSettings(m_store, locale, m_state, m_directory, m_font, 0);
        m_dialog = std::make_unique<frmOptions>(m_state, m_font, m_store, m_directory, locale);
        m_store.Clear(); // what OK writes is all the store holds then
        m_store.writes = 0;
        EXPECT_TRUE(m_dialog->Create(owner));
        return *m_dialog;
    }

    std::wstring Text(int id) { return TextOf(m_dialog->Control(id)); }
    std::string Stored(std::string_view section, std::string_view key) const
    {
        return m_store.Read(section, key, "<none>");
    }

    void Scroll(int id, int code)
    {
        const UINT message = id == Id::ScrlTrans ? WM_HSCROLL : WM_VSCROLL;
        SendMessageW(m_dialog->Window(), message, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(m_dialog->Control(id)));
    }
    void Press(int id)
    {
        SendMessageW(m_dialog->Window(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(m_dialog->Control(id)));
    }
    void Post(int id, UINT message, WPARAM wParam, LPARAM lParam = 0)
    {
        PostMessageW(m_dialog->Control(id), message, wParam, lParam);
    }

    MemoryStore m_store;
    SaverState m_state;
    FontObject m_font;
    ServerDirectory m_directory;
    std::unique_ptr<frmOptions> m_dialog;
};

TEST_F(Win32OptionsDialog, OpensOnTheStoredValuesWithItsRussianTexts)
{
    Put(mPublic::kSectionSettings, "TCorrect", "-0,3");
    Put(mPublic::kSectionSSaver, "SSTrans", "25");
    Open(testlocales::Russian());
    EXPECT_EQ(Text(Id::LblTimeOpros), L"1,5");
    EXPECT_EQ(Text(Id::LblTCor), L"-0,3");
    EXPECT_EQ(Text(Id::LblMsgPeriod), L"4");
    EXPECT_EQ(Text(Id::LblMsgTime), L"1,5");
    EXPECT_EQ(Text(Id::LblTrans), L" Прозрачность 25% ");
    EXPECT_EQ(Text(Id::Fram0), L"Выбор &провайдера");
    EXPECT_EQ(Text(Id::ChkDiffTime), L"Отображение ра&зницы времени измерения");
    EXPECT_EQ(Text(Id::CmdOk), L"В&вод");
    EXPECT_EQ(Text(Id::CmdCancel), L"О&тмена");
    HWND formats = m_dialog->Control(Id::CmbFormat);
    ASSERT_EQ(SendMessageW(formats, CB_GETCOUNT, 0, 0), 10);
    wchar_t entry[32] = {};
    SendMessageW(formats, CB_GETLBTEXT, 9, reinterpret_cast<LPARAM>(entry));
    EXPECT_STREQ(entry, L"-35 °C");
    HWND providers = m_dialog->Control(Id::CmbProv);
    ASSERT_EQ(SendMessageW(providers, CB_GETCOUNT, 0, 0), 5);
    SendMessageW(providers, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(entry));
    EXPECT_STREQ(entry, L"Интернет");
    EXPECT_EQ(SendMessageW(m_dialog->Control(Id::ScrlTrans), TBM_GETPOS, 0, 0), 25);
    EXPECT_EQ(IsDlgButtonChecked(m_dialog->Window(), Id::ChkDiffTime), BST_CHECKED);
}

TEST_F(Win32OptionsDialog, BarsMoveByArrowsAndPagesAndOkWritesWhatTheyShow)
{
    Open();
    Scroll(Id::ScrlT, SB_LINEUP);
    EXPECT_EQ(Text(Id::LblTCor), L"0.1");
    Scroll(Id::ScrlT, SB_PAGEDOWN);
    EXPECT_EQ(Text(Id::LblTCor), L"-0.4");
    Scroll(Id::ScrlTimeOpros, SB_LINEUP);
    EXPECT_EQ(Text(Id::LblTimeOpros), L"2");
    Scroll(Id::ScrlMsgPeriod, SB_TOP);
    EXPECT_EQ(Text(Id::LblMsgPeriod), L"20");
    Scroll(Id::ScrlMsgTOut, SB_TOP);
    EXPECT_EQ(Text(Id::LblMsgTime), L"3.0");
    SendMessageW(m_dialog->Control(Id::ScrlTrans), TBM_SETPOS, TRUE, 45);
    Scroll(Id::ScrlTrans, TB_THUMBPOSITION);
    EXPECT_EQ(Text(Id::LblTrans), L" Прозрачность 45% ");
    SendMessageW(m_dialog->Control(Id::CmbFormat), CB_SETCURSEL, 7, 0);
    SendMessageW(m_dialog->Control(Id::CmbProv), CB_SETCURSEL, 2, 0);

    Press(Id::CmdOk);
    EXPECT_TRUE(m_dialog->RunModal());
    EXPECT_EQ(m_store.writes, 17);
    const std::pair<std::string_view, std::string_view> settings[] = {
        {"NumIP", "2"}, {"TimeOut", "120"}, {"TCorrect", "-0.4"}};
    for (const auto &[key, text] : settings)
        EXPECT_EQ(Stored(mPublic::kSectionSettings, key), text) << key;
    const std::pair<std::string_view, std::string_view> saver[] = {
        {"TViewPeriod", "1"}, {"TOutTime", "6"}, {"SSTrans", "45"}, {"TmprFrmt", "7"}, {"SSFName", "Times New Roman"}};
    for (const auto &[key, text] : saver)
        EXPECT_EQ(Stored(mPublic::kSectionSSaver, key), text) << key;
    EXPECT_EQ(m_state.PollTimeout, 120);
    EXPECT_EQ(m_state.ProviderIndex, 2);
}

TEST_F(Win32OptionsDialog, CancelWritesNothing)
{
    Open();
    Scroll(Id::ScrlT, SB_LINEUP);
    Press(Id::CmdCancel);
    EXPECT_FALSE(m_dialog->RunModal());
    EXPECT_EQ(m_store.writes, 0);
    EXPECT_EQ(m_state.TempCorrection, 0.0);
}

// Keys go through the dialog's own loop, as a user's would: Esc cancels, Enter presses
// the default button, a held Shift unlocks the short polling periods.
TEST_F(Win32OptionsDialog, KeysEscEnterAndModifiers)
{
    Open();
    Post(Id::CmbProv, WM_KEYDOWN, VK_ESCAPE);
    EXPECT_FALSE(m_dialog->RunModal());
    EXPECT_EQ(m_store.writes, 0);

    Open();
    Post(Id::CmbProv, WM_KEYDOWN, VK_RETURN);
    EXPECT_TRUE(m_dialog->RunModal());
    EXPECT_EQ(m_store.writes, 17);

    const struct {
        bool shift;
        const char *saved;
    } cases[] = {{true, "15"}, {false, "30"}};
    for (const auto &c : cases) {
        Put(mPublic::kSectionSettings, "TimeOut", "30");
        frmOptions &dialog = Open();
        if (c.shift)
            Post(Id::CmbProv, WM_KEYDOWN, VK_SHIFT);
        PostMessageW(dialog.Window(), WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0),
                     reinterpret_cast<LPARAM>(dialog.Control(Id::ScrlTimeOpros)));
        if (c.shift)
            Post(Id::CmbProv, WM_KEYUP, VK_SHIFT);
        PostMessageW(dialog.Window(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(dialog.RunModal());
        EXPECT_EQ(Stored(mPublic::kSectionSettings, "TimeOut"), c.saved) << c.shift;
    }
}

TEST_F(Win32OptionsDialog, DiffTimeCheckEnablesTheMessageControlsAndKeepsTheirValues)
{
    Put(mPublic::kSectionSSaver, "TViewPeriod", "6");
    Open();
    HWND check = m_dialog->Control(Id::ChkDiffTime);
    const int governed[] = {Id::Fram4,        Id::ChkIfNotUpdate, Id::ScrlMsgPeriod, Id::ScrlMsgTOut,
                            Id::LblMsgPeriod, Id::LblMsgTime,     Id::PicMsgColor};
    CheckDlgButton(m_dialog->Window(), Id::ChkDiffTime, BST_UNCHECKED);
    Press(Id::ChkDiffTime);
    EXPECT_TRUE(IsWindowEnabled(check));
    for (int id : governed)
        EXPECT_FALSE(IsWindowEnabled(m_dialog->Control(id))) << id;
    CheckDlgButton(m_dialog->Window(), Id::ChkDiffTime, BST_CHECKED);
    Press(Id::ChkDiffTime);
    for (int id : governed)
        EXPECT_TRUE(IsWindowEnabled(m_dialog->Control(id))) << id;
    CheckDlgButton(m_dialog->Window(), Id::ChkDiffTime, BST_UNCHECKED);
    Press(Id::ChkDiffTime);
    Press(Id::CmdOk);
    EXPECT_TRUE(m_dialog->RunModal());
    EXPECT_EQ(Stored(mPublic::kSectionSSaver, "ViewDiffTime"), "0");
    EXPECT_EQ(Stored(mPublic::kSectionSSaver, "IfNotUpd"), "1");
    EXPECT_EQ(Stored(mPublic::kSectionSSaver, "TViewPeriod"), "6");
}

TEST_F(Win32OptionsDialog, RefusedWriteIsShownAndTheDialogStaysOpen)
{
    Open();
    m_store.broken = true;
    std::wstring shown;
    WhenOwnedWindow(m_dialog->Window(), [&shown](HWND box) {
        shown = TextOf(GetDlgItem(box, 0xFFFF));
        SendMessageW(box, WM_COMMAND, IDOK, 0);
    });
    Press(Id::CmdOk);
    EXPECT_NE(shown.find(L"Не удалось записать настройки (NumIP)."), std::wstring::npos);
    EXPECT_NE(shown.find(L"the store is broken"), std::wstring::npos);
    EXPECT_TRUE(IsWindow(m_dialog->Window()));
    EXPECT_EQ(m_state.PollTimeout, 90);

    m_store.broken = false;
    Press(Id::CmdOk);
    EXPECT_TRUE(m_dialog->RunModal());
    EXPECT_EQ(m_store.writes, 17);
}

// All ten formats show in the dropped list without scrolling.
TEST_F(Win32OptionsDialog, FormatListDropsDownToAllTenEntries)
{
    Open();
    ShowWindow(m_dialog->Window(), SW_SHOW);
    HWND formats = m_dialog->Control(Id::CmbFormat);
    SendMessageW(formats, CB_SHOWDROPDOWN, TRUE, 0);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(formats, &info));
    RECT list{};
    GetClientRect(info.hwndList, &list);
    const auto row = SendMessageW(info.hwndList, LB_GETITEMHEIGHT, 0, 0);
    EXPECT_GE(list.bottom - list.top, 10 * row);
    SendMessageW(formats, CB_SHOWDROPDOWN, FALSE, 0);
    Press(Id::CmdCancel);
    m_dialog->RunModal();
}

// Every control lies inside the window and every caption fits its control, at the dpi
// the system runs at.
TEST_F(Win32OptionsDialog, EveryControlAndTextFitsTheWindow)
{
    Open(testlocales::Russian());
    HWND window = m_dialog->Window();
    RECT client{};
    GetClientRect(window, &client);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    int controls = 0;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        ++controls;
        RECT place{};
        GetWindowRect(child, &place);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&place), 2);
        const int id = GetDlgCtrlID(child);
        if (id == Id::CmbFormat || id == Id::CmbProv)
            continue; // their height holds the dropped list
        EXPECT_GE(place.left, client.left) << id;
        EXPECT_GE(place.top, client.top) << id;
        EXPECT_LE(place.right, client.right) << id;
        EXPECT_LE(place.bottom, client.bottom) << id;
        // Captions of statics, buttons and frames; a frame keeps a margin each side of its
        // caption, a check box and a button room for the box and the border.
        const std::wstring text = TextOf(child);
        if (text.empty())
            continue;
        wchar_t className[32] = {};
        GetClassNameW(child, className, 32);
        const bool isStatic = wcscmp(className, L"Static") == 0;
        const auto style = GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK;
        const int margin = isStatic ? 0 : style == BS_GROUPBOX ? 2 * MulDiv(9, dpi, 96) : MulDiv(20, dpi, 96);
        HDC dc = GetDC(child);
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)));
        SIZE size{};
        std::wstring shown = text;
        std::erase(shown, L'&');
        GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
        wchar_t face[64] = {};
        GetTextFaceW(dc, 64, face);
        ReleaseDC(child, dc);
        RECT inside{};
        GetClientRect(child, &inside);
        EXPECT_LE(size.cx + margin, inside.right) << id << " in " << std::string(face, face + wcslen(face));
    }
    EXPECT_EQ(controls, 35);
}

TEST_F(Win32OptionsDialog, CentredOnTheOwner)
{
    HWND owner = CreateWindowExW(0, L"Static", L"owner", WS_POPUP | WS_VISIBLE, 40, 60, 700, 500, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    Open(testlocales::C(), owner);
    RECT dialog{};
    GetWindowRect(m_dialog->Window(), &dialog);
    EXPECT_NEAR((dialog.left + dialog.right) / 2, 40 + 350, 1);
    EXPECT_NEAR((dialog.top + dialog.bottom) / 2, 60 + 250, 1);
    EXPECT_EQ(GetWindow(m_dialog->Window(), GW_OWNER), owner);
    Press(Id::CmdCancel);
    m_dialog->RunModal();
    EXPECT_TRUE(IsWindowEnabled(owner));

    // The owner going takes the dialog with it, and the modal loop ends as after Cancel.
    Open(testlocales::C(), owner);
    Scroll(Id::ScrlT, SB_LINEUP);
    PostMessageW(owner, WM_CLOSE, 0, 0);
    EXPECT_FALSE(m_dialog->RunModal());
    EXPECT_FALSE(IsWindow(owner));
    EXPECT_EQ(m_store.writes, 0);
}

} // namespace

namespace {

// Lets the window paint: the thread's messages for a while.
void Pump(DWORD milliseconds)
{
    const DWORD until = GetTickCount() + milliseconds;
    MSG message;
    while (GetTickCount() < until) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
}

} // namespace

// The dialog shown in Russian at the system's dpi, sized by it. With NIVALIS_SHOT_WAIT
// set it stays up for some seconds, for screenshots.sh to take a picture from outside:
// under Wine a grab from inside misses what the X server draws.
TEST_F(Win32OptionsDialog, ShownAtTheSystemsDpi)
{
    Put(mPublic::kSectionSSaver, "SSTrans", "20");
    Open(testlocales::Russian());
    HWND window = m_dialog->Window();
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    Pump(GetEnvironmentVariableW(L"NIVALIS_SHOT_WAIT", nullptr, 0) ? 6000 : 200);
    EXPECT_TRUE(IsWindowVisible(window));
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // About 290 x 290 pixels of client at 96 dpi, growing with the dpi.
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_NEAR(client.right, 290 * dpi / 96, 290 * dpi / 96 / 8);
    EXPECT_NEAR(client.bottom, 290 * dpi / 96, 290 * dpi / 96 / 8);
    Press(Id::CmdCancel);
    m_dialog->RunModal();
}

namespace {

// Control ids of the system's font and colour dialogs.
constexpr int kFontStrikeOut = 0x410;
constexpr int kFontUnderline = 0x411;
constexpr int kFontColorList = 0x473;
constexpr int kColorRed = 706;
constexpr int kColorGreen = 707;
constexpr int kColorBlue = 708;
constexpr int kColorAddCustom = 712;

} // namespace

// The font button opens ChooseFontW on the label's font, without effects; Cancel leaves
// the font as it was and OK writes the choice into it, stored at the dialog's OK.
TEST_F(Win32OptionsDialog, FontChooserOpensOnTheLabelsFontWithoutEffects)
{
    Put(mPublic::kSectionSSaver, "SSFName", "Tahoma");
    Put(mPublic::kSectionSSaver, "SSFSize", "12");
    Put(mPublic::kSectionSSaver, "SSFItal", "False");
    Open();
    bool effectsShown = true;
    WhenOwnedWindow(m_dialog->Window(), [&effectsShown](HWND chooser) {
        effectsShown = false;
        for (int id : {kFontStrikeOut, kFontUnderline, kFontColorList}) {
            HWND control = GetDlgItem(chooser, id);
            effectsShown = effectsShown || (control && IsWindowVisible(control));
        }
        SendMessageW(chooser, WM_COMMAND, IDCANCEL, 0);
    });
    Press(Id::CmdFont);
    EXPECT_FALSE(effectsShown);
    EXPECT_EQ(m_font.Name, "Tahoma");

    m_font.Bold = false;
    m_font.Charset = 0;
    WhenOwnedWindow(m_dialog->Window(), [](HWND chooser) { SendMessageW(chooser, WM_COMMAND, IDOK, 0); });
    Press(Id::CmdFont);
    EXPECT_EQ(m_font.Name, "Tahoma");
    EXPECT_DOUBLE_EQ(m_font.Size, 12.0);
    EXPECT_FALSE(m_font.Bold);
    EXPECT_FALSE(m_font.Italic);
    Press(Id::CmdOk);
    EXPECT_TRUE(m_dialog->RunModal());
    EXPECT_EQ(Stored(mPublic::kSectionSSaver, "SSFName"), "Tahoma");
    EXPECT_EQ(Stored(mPublic::kSectionSSaver, "SSFSize"), "12");
}

// A colour box opens ChooseColorW on its colour; OK gives the box the chosen colour, a
// custom colour added there is offered by the next chooser, Cancel keeps the colour.
TEST_F(Win32OptionsDialog, ColourChooserSetsTheBoxAndKeepsCustomColoursForTheRun)
{
    Open();
    WhenOwnedWindow(m_dialog->Window(), [](HWND chooser) {
        SetDlgItemInt(chooser, kColorRed, 0x10, FALSE);
        SetDlgItemInt(chooser, kColorGreen, 0x20, FALSE);
        SetDlgItemInt(chooser, kColorBlue, 0x30, FALSE);
        SendMessageW(chooser, WM_COMMAND, MAKEWPARAM(kColorAddCustom, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(chooser, kColorAddCustom)));
        SendMessageW(chooser, WM_COMMAND, IDOK, 0);
    });
    Press(Id::PicBackColor);
    EXPECT_EQ(m_dialog->Model().Color(OptionsDialogModel::Box::BackColor), 0x302010);
    EXPECT_EQ(mColorSelect::CustomColors()[0], 0x302010u);

    WhenOwnedWindow(m_dialog->Window(), [](HWND chooser) { SendMessageW(chooser, WM_COMMAND, IDCANCEL, 0); });
    Press(Id::PicFontColor);
    EXPECT_EQ(m_dialog->Model().Color(OptionsDialogModel::Box::FontColor), 0x00FF00);
    EXPECT_EQ(mColorSelect::CustomColors()[0], 0x302010u);
    Press(Id::CmdOk);
    EXPECT_TRUE(m_dialog->RunModal());
    EXPECT_EQ(Stored(mPublic::kSectionSSaver, "SSBCol"), "3153936");
    EXPECT_EQ(Stored(mPublic::kSectionSSaver, "SSTCol"), "65280");
}

// Presses on the background, a frame or the transparency caption reach the window, which
// starts the move; value boxes and unit labels keep theirs, so they never move it.
TEST_F(Win32OptionsDialog, PressesOnFramesAndTheTransparencyCaptionReachTheWindow)
{
    Open();
    const std::pair<int, bool> cases[] = {
        {Id::Fram0, true},         {Id::Fram4, true}, {Id::Fram6, true}, {Id::LblTrans, true},
        {Id::LblTimeOpros, false}, {Id::Lbl0, false}, {Id::Lbl3, false}, {Id::CmbFormat, false},
    };
    for (const auto &[id, passesOn] : cases) {
        HWND control = m_dialog->Control(id);
        RECT place{};
        GetWindowRect(control, &place);
        const LPARAM at = MAKELPARAM((place.left + place.right) / 2, place.top + 2);
        EXPECT_EQ(SendMessageW(control, WM_NCHITTEST, 0, at) == HTTRANSPARENT, passesOn) << id;
    }
    Press(Id::CmdCancel);
    m_dialog->RunModal();
}

// Alt and a caption's underlined letter take the focus to the control it names.
TEST_F(Win32OptionsDialog, MnemonicsTakeTheFocusToTheirControls)
{
    Open();
    ShowWindow(m_dialog->Window(), SW_SHOW);
    SetForegroundWindow(m_dialog->Window());
    const std::pair<wchar_t, int> cases[] = {
        {L'м', Id::CmbFormat}, {L'р', Id::ScrlTimeOpros}, {L'к', Id::ScrlT}, {L'п', Id::CmbProv}};
    for (const auto &[letter, id] : cases) {
        MSG message{};
        message.hwnd = GetFocus() ? GetFocus() : m_dialog->Window();
        message.message = WM_SYSCHAR;
        message.wParam = letter;
        message.lParam = 1 | (1 << 29); // Alt down
        IsDialogMessageW(m_dialog->Window(), &message);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), id) << static_cast<int>(letter);
    }
    Press(Id::CmdCancel);
    m_dialog->RunModal();
}

namespace {

// The caption's access key of the age message's check box: Alt and the letter.
void PressAccessKey(HWND dialog, wchar_t letter)
{
    MSG message{};
    message.hwnd = GetFocus() ? GetFocus() : dialog;
    message.message = WM_SYSCHAR;
    message.wParam = letter;
    message.lParam = 1 | (1 << 29); // Alt down
    IsDialogMessageW(dialog, &message);
}

} // namespace

// The age message's caption is its check box's own: Alt and its letter focus that box,
// never the option below it, and press it, as a check box's access key does.
TEST_F(Win32OptionsDialog, AgeCaptionsAccessKeyWorksItsOwnCheckBox)
{
    Open(testlocales::Russian());
    ShowWindow(m_dialog->Window(), SW_SHOW);
    SetForegroundWindow(m_dialog->Window());
    SetFocus(m_dialog->Control(Id::CmbProv));
    PressAccessKey(m_dialog->Window(), L'з');
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), Id::ChkDiffTime);
    EXPECT_EQ(IsDlgButtonChecked(m_dialog->Window(), Id::ChkDiffTime), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(m_dialog->Window(), Id::ChkIfNotUpdate), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(m_dialog->Control(Id::Fram4)));
    Press(Id::CmdOk);
    EXPECT_TRUE(m_dialog->RunModal());
    EXPECT_EQ(Stored(mPublic::kSectionSSaver, "ViewDiffTime"), "0");
    EXPECT_EQ(Stored(mPublic::kSectionSSaver, "IfNotUpd"), "1");
}

// Each control lies where the layout's table puts it, by its row's sizing rule: fixed
// places exactly, texts at their place, grown controls around theirs, the age check box
// across its frame's top line and clear of the frame's letters.
TEST_F(Win32OptionsDialog, ControlsLandWhereTheLayoutPutsThem)
{
    namespace layout = optionsdialoglayout;
    Open(testlocales::Russian());
    HWND window = m_dialog->Window();
    const auto placeOf = [window](HWND control) {
        RECT place{};
        GetWindowRect(control, &place);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&place), 2);
        return place;
    };
    int rows = 0;
    for (const layout::Row &row : layout::Rows()) {
        ++rows;
        const int id = frmOptions::IdOf(row.control);
        HWND control = m_dialog->Control(id);
        ASSERT_NE(control, nullptr) << id;
        RECT want = frmOptions::DialogUnits(row.control);
        MapDialogRect(window, &want);
        const RECT got = placeOf(control);
        SCOPED_TRACE(id);
        EXPECT_NEAR(got.left, want.left, 1);
        switch (row.sizing) {
        case layout::Sizing::Rule: // the etched static keeps its own thickness and length
            EXPECT_NEAR(got.top, want.top, 1);
            break;
        case layout::Sizing::Fixed:
            EXPECT_NEAR(got.top, want.top, 1);
            EXPECT_NEAR(got.right, want.right, 1);
            if (row.dropped == 0) { // a list's own height is the system's
                EXPECT_NEAR(got.bottom, want.bottom, 1);
            }
            break;
        case layout::Sizing::Text: EXPECT_NEAR(got.top, want.top, 1); break;
        case layout::Sizing::Grow:
            EXPECT_GE(got.right, want.right - 1);
            EXPECT_LE(got.top, want.top + 1);
            EXPECT_GE(got.bottom, want.bottom - 1);
            EXPECT_NEAR(got.top + got.bottom, want.top + want.bottom, 2) << "the middle moved";
            break;
        case layout::Sizing::OverBorder: {
            const RECT frame = placeOf(m_dialog->Control(frmOptions::IdOf(layout::FrameUnder(row.control))));
            EXPECT_GE(got.top, frame.top);
            EXPECT_LT(got.top, frame.top + (got.bottom - got.top) / 2 + 1);
            EXPECT_GE(got.right, want.right - 1);
            break;
        }
        }
    }
    EXPECT_EQ(rows, 35);
}

// The bold faces are bold at every dpi: they blacken a good deal more of a caption than
// the same record at normal weight.
TEST(Win32DialogFonts, BoldFacesAreBoldAtEveryDpi)
{
    const auto ink = [](const LOGFONTW &record) {
        HFONT font = CreateFontIndirectW(&record);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 300;
        info.bmiHeader.biHeight = -60;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP canvas = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        SelectObject(dc, canvas);
        SelectObject(dc, font);
        std::fill_n(static_cast<DWORD *>(bits), 300 * 60, 0x00FFFFFFu);
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, 0, 0, L"Ввод 1,5 Шрифт", 14);
        GdiFlush();
        long dark = 0;
        for (int i = 0; i < 300 * 60; ++i)
            dark += (static_cast<const DWORD *>(bits)[i] & 0xFF) < 0x80;
        DeleteDC(dc);
        DeleteObject(canvas);
        DeleteObject(font);
        return dark;
    };
    for (int dpi : {96, 144, 192}) {
        // The dialog's own font at that dpi, as the template gives it.
        LOGFONTW shellRecord{};
        shellRecord.lfHeight = mFontSelect::HeightAt(8, dpi);
        shellRecord.lfWeight = FW_NORMAL;
        shellRecord.lfCharSet = DEFAULT_CHARSET;
        wcscpy_s(shellRecord.lfFaceName, L"MS Shell Dlg");
        HFONT shell = CreateFontIndirectW(&shellRecord);
        {
            const DialogFonts fonts(dpi, shell);
            for (HFONT bold : {fonts.Bold(), fonts.SerifBold()}) {
                ASSERT_NE(bold, nullptr);
                LOGFONTW record{};
                ASSERT_TRUE(GetObjectW(bold, sizeof record, &record));
                LOGFONTW regular = record;
                regular.lfWeight = FW_NORMAL;
                EXPECT_GT(ink(record) * 5, ink(regular) * 6) << dpi << " dpi";
            }
        }
        DeleteObject(shell);
    }
}
