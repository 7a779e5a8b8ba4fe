#include "frmOptions.h"

#include "DialogTemplate.h"
#include "FontObject.h"
#include "OptionsDialogTexts.h"
#include "WideText.h"
#include "mColorSelect.h"
#include "mFontSelect.h"
#include "mMoveWin.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

namespace texts = optionsdialogtexts;
using Bar = OptionsDialogModel::Bar;
using Box = OptionsDialogModel::Box;
using Id = frmOptions::ControlId;

// A caption with the mnemonic before the first place where letter stands. The letters are
// small ones: Alt with a letter key gives the small letter, and Wine matches Cyrillic
// mnemonics by exact letter.
std::wstring WithMnemonic(std::string_view text, std::wstring_view letter)
{
    std::wstring wide = Widen(text);
    const std::size_t at = wide.find(letter);
    if (at != std::wstring::npos)
        wide.insert(at, 1, L'&');
    return wide;
}

// The design's places are in twips of a 96 dpi screen (15 a pixel); the template's
// dialog units are a quarter and an eighth of the dialog font's 6 x 13 pixel cell there.
// Across, the dialog is a tenth wider than the design: the dialog fonts that carry
// Cyrillic (Microsoft Sans Serif, Tahoma, Wine's stand-ins) set the Russian captions
// wider than the bitmap font the places were measured for.
constexpr short DluX(int twips) { return static_cast<short>((twips * 44 + 450) / 900); }
constexpr short DluY(int twips) { return static_cast<short>((twips * 8 + 97) / 195); }

constexpr int kClientWidth = 3945;
constexpr int kClientHeight = 4365;
constexpr int kSpinWidth = 135;
constexpr int kSpinHeight = 315;

// The controls the age message check box enables: the frame and what lies in it.
constexpr int kMessageControls[] = {Id::Fram4, Id::ChkIfNotUpdate, Id::Line1,        Id::Lin0,
                                    Id::Lin2,  Id::PicMsgColor,    Id::LblMsgPeriod, Id::ScrlMsgPeriod,
                                    Id::Lbl4,  Id::LblMsgTime,     Id::ScrlMsgTOut,  Id::Lbl3};
constexpr int kValueBoxes[] = {Id::LblTimeOpros, Id::LblTCor, Id::LblMsgPeriod, Id::LblMsgTime};

struct BarControl {
    Bar bar;
    int id;
};
constexpr BarControl kSpinBars[] = {
    {Bar::TimeOpros, Id::ScrlTimeOpros},
    {Bar::T, Id::ScrlT},
    {Bar::MsgPeriod, Id::ScrlMsgPeriod},
    {Bar::MsgTOut, Id::ScrlMsgTOut},
};

int ValueBoxOf(Bar bar)
{
    switch (bar) {
    case Bar::TimeOpros: return Id::LblTimeOpros;
    case Bar::T: return Id::LblTCor;
    case Bar::MsgPeriod: return Id::LblMsgPeriod;
    case Bar::MsgTOut: return Id::LblMsgTime;
    case Bar::Trans: return Id::LblTrans;
    }
    return 0;
}

// A spin bar's scroll positions run 0..n from its top end; the model's positions run
// from Top to Bottom, which may count downwards.
int Direction(const OptionsDialogModel::BarRange &range) { return range.bottom >= range.top ? 1 : -1; }
int ScrollValue(Bar bar, int position)
{
    const auto range = OptionsDialogModel::Range(bar);
    return Direction(range) * (position - range.top);
}
int BarPosition(Bar bar, int value)
{
    const auto range = OptionsDialogModel::Range(bar);
    return range.top + Direction(range) * value;
}

DialogTemplate BuildTemplate()
{
    // No title bar, no system menu, a fixed frame; not in the task bar; kept on top. The
    // font is the system's dialog font, which has Cyrillic on every system. A unit more each
    // way keeps the controls at the far edges inside whatever the pixels round to.
    DialogTemplate dialog(WS_POPUP | DS_MODALFRAME | DS_SHELLFONT, WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                          static_cast<short>(DluX(kClientWidth) + 1), static_cast<short>(DluY(kClientHeight) + 1),
                          L"MS Shell Dlg", 8);
    using A = DialogTemplate::Atom;
    const auto add = [&dialog](int id, A atom, std::wstring text, DWORD style, int x, int y, int w, int h,
                               DWORD exStyle = 0) {
        // Far edges are converted, not sizes, so that neighbours that meet in twips meet here.
        dialog.Add({id, L"", atom, std::move(text), style, exStyle, DluX(x), DluY(y),
                    static_cast<short>(DluX(x + w) - DluX(x)), static_cast<short>(DluY(y + h) - DluY(y))});
    };
    const auto addClass = [&dialog](int id, const wchar_t *className, DWORD style, int x, int y, int w, int h) {
        dialog.Add({id, className, A::Button, L"", style, 0, DluX(x), DluY(y),
                    static_cast<short>(DluX(x + w) - DluX(x)), static_cast<short>(DluY(y + h) - DluY(y))});
    };
    // A frame does not paint over the controls laid on its border, which come before it.
    constexpr DWORD kFrame = BS_GROUPBOX | WS_GROUP | WS_CLIPSIBLINGS;
    constexpr DWORD kValueBox = SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY | WS_BORDER;
    // Unit labels take the presses on them, so these never move the window.
    constexpr DWORD kUnit = SS_LEFT | SS_NOPREFIX | SS_NOTIFY;
    constexpr DWORD kSpin = SBS_VERT | WS_TABSTOP;
    constexpr DWORD kColorBox = BS_OWNERDRAW | WS_TABSTOP;
    constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

    // The window's places are left, top, width, height in twips of the window's client.
    add(Id::Fram0, A::Button, WithMnemonic(texts::kFram0, L"п"), kFrame, 0, 0, 1995, 765);
    add(Id::CmbProv, A::ComboBox, L"", kList, 90, 270, 1845, 1800);

    add(Id::Fram1, A::Button, WithMnemonic(texts::kFram1, L"б"), kFrame, 1980, 0, 1965, 765);
    add(Id::PicFontColor, A::Button, L"", kColorBox, 1980 + 120, 300, 735, 315);
    add(Id::CmdFont, A::Button, WithMnemonic(texts::kCmdFont, L"и"), BS_PUSHBUTTON | WS_TABSTOP, 1980 + 990, 300, 885,
        315);

    // The transparency caption lies on the frame's top border; it takes its width from its
    // text. Without SS_NOTIFY a press on it reaches the window, which moves.
    add(Id::LblTrans, A::Static, Widen(texts::kTransStem), SS_LEFT | SS_NOPREFIX, 1860, 780, 1200, 195);
    add(Id::Fram6, A::Button, WithMnemonic(texts::kFram6, L"ф"), kFrame, 0, 780, 3945, 645);
    add(Id::PicBackColor, A::Button, L"", kColorBox, 180, 780 + 240, 735, 315);
    addClass(Id::ScrlTrans, TRACKBAR_CLASSW, TBS_HORZ | TBS_BOTH | TBS_NOTICKS | WS_TABSTOP, 1110, 780 + 210, 2715,
             375);

    add(Id::Fram2, A::Button, WithMnemonic(texts::kFram2, L"р"), kFrame, 0, 1440, 2205, 675);
    add(Id::Lbl1, A::Static, Widen(texts::kLbl1), kUnit, 120, 1440 + 300, 600, 255);
    add(Id::LblTimeOpros, A::Static, L"1.5", kValueBox, 720, 1440 + 270, 735, 255);
    add(Id::ScrlTimeOpros, A::ScrollBar, L"", kSpin, 1440, 1440 + 240, kSpinWidth, kSpinHeight);
    add(Id::Lbl0, A::Static, Widen(texts::kLbl0), kUnit, 1620, 1440 + 300, 555, 255);

    add(Id::Fram3, A::Button, WithMnemonic(texts::kFram3, L"к"), kFrame, 2190, 1440, 1755, 675);
    add(Id::LblTCor, A::Static, L"0.0", kValueBox, 2190 + 300, 1440 + 270, 735, 255);
    add(Id::ScrlT, A::ScrollBar, L"", kSpin, 2190 + 1020, 1440 + 240, kSpinWidth, kSpinHeight);
    add(Id::Lbl2, A::Static, Widen(texts::kLbl2), kUnit, 2190 + 1230, 1440 + 240, 450, 300);

    add(Id::Fram5, A::Button, WithMnemonic(texts::kFram5, L"м"), kFrame, 0, 2130, 3945, 615);
    add(Id::CmbFormat, A::ComboBox, L"", kList, 90, 2340, 3765, 3000);

    // The check box sits over the start of the frame's caption, whose leading blanks make
    // room for it; it belongs to the window, so disabling the frame never disables it.
    add(Id::ChkDiffTime, A::Button, L"", BS_AUTOCHECKBOX | WS_TABSTOP, 90, 2760, 195, 255);
    add(Id::Fram4, A::Button, WithMnemonic(texts::kFram4, L"з"), kFrame, 0, 2760, 3945, 1125);
    add(Id::ChkIfNotUpdate, A::Button, WithMnemonic(texts::kChkIfNotUpdate, L"н"), BS_AUTOCHECKBOX | WS_TABSTOP, 360,
        2760 + 240, 3300, 255);
    add(Id::Line1, A::Static, L"", SS_ETCHEDHORZ, 30, 2760 + 510, 3870, 30);
    add(Id::Lin0, A::Static, L"", SS_ETCHEDVERT, 2610, 2760 + 540, 30, 570);
    add(Id::Lin2, A::Static, L"", SS_ETCHEDVERT, 840, 2760 + 540, 30, 570);
    add(Id::PicMsgColor, A::Button, L"", kColorBox, 60, 2760 + 630, 735, 315);
    add(Id::LblMsgPeriod, A::Static, L"0", kValueBox, 990, 2760 + 660, 645, 255);
    add(Id::ScrlMsgPeriod, A::ScrollBar, L"", kSpin, 1620, 2760 + 630, kSpinWidth, kSpinHeight);
    add(Id::Lbl4, A::Static, Widen(texts::kLbl4), kUnit, 1770, 2760 + 720, 840, 255);
    add(Id::LblMsgTime, A::Static, L"0.0", kValueBox, 2730, 2760 + 660, 645, 255);
    add(Id::ScrlMsgTOut, A::ScrollBar, L"", kSpin, 3360, 2760 + 630, kSpinWidth, kSpinHeight);
    add(Id::Lbl3, A::Static, Widen(texts::kLbl3), kUnit, 3525, 2760 + 630, 400, 315);

    add(Id::CmdOk, A::Button, WithMnemonic(texts::kCmdOk, L"в"), BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 570, 3960,
        1065, 375);
    add(Id::CmdCancel, A::Button, WithMnemonic(texts::kCmdCancel, L"т"), BS_PUSHBUTTON | WS_TABSTOP, 2250, 3960, 1065,
        375);
    return dialog;
}

} // namespace

frmOptions::frmOptions(SaverState &state, FontObject &labelFont, SettingsStore &store, const ServerDirectory &directory,
                       const LocaleInfo &locale)
    : m_model(state, labelFont, store, directory, locale)
{
}

frmOptions::~frmOptions()
{
    if (m_window)
        DestroyWindow(m_window);
    for (HFONT font : {m_boldFont, m_serifFont, m_serifBoldFont}) {
        if (font)
            DeleteObject(font);
    }
}

bool frmOptions::Create(HWND owner)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    DialogTemplate dialog = BuildTemplate();
    m_window = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), owner, DialogProc,
                                          reinterpret_cast<LPARAM>(this));
    return m_window != nullptr;
}

bool frmOptions::RunModal()
{
    if (!m_window)
        return false;
    HWND owner = GetWindow(m_window, GW_OWNER);
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    ShowWindow(m_window, SW_SHOW);
    SetForegroundWindow(m_window);

    MSG message;
    while (!m_done) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The program is ending: leave the quit for the loop outside.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got == -1)
            break;
        NoteModifiers(message);
        if (!IsDialogMessageW(m_window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // The owner is enabled first, so that it gets the activation back.
    if (ownerWasEnabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (m_window)
        DestroyWindow(m_window);
    return m_saved;
}

// The window sees every key before the focused control: a modifier held in the last key
// event unlocks the short polling periods.
void frmOptions::NoteModifiers(const MSG &message)
{
    const UINT m = message.message;
    if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP)
        return;
    if (message.hwnd != m_window && !IsChild(m_window, message.hwnd))
        return;
    const bool down = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    const auto held = [&](WPARAM key) { return message.wParam == key ? down : GetKeyState(static_cast<int>(key)) < 0; };
    m_model.SetModifierHeld(held(VK_SHIFT) || held(VK_CONTROL) || held(VK_MENU));
}

INT_PTR CALLBACK frmOptions::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto *self = reinterpret_cast<frmOptions *>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->m_window = window;
        self->InitDialog();
        return TRUE;
    }
    auto *self = reinterpret_cast<frmOptions *>(GetWindowLongPtrW(window, DWLP_USER));
    if (self && message == WM_NCDESTROY) {
        // Destroyed from outside, with its owner (the window of "/c:HWND"): the modal
        // loop ends as after Cancel.
        self->m_window = nullptr;
        self->m_done = true;
        return FALSE;
    }
    return self ? self->Handle(message, wParam, lParam) : FALSE;
}

void frmOptions::InitDialog()
{
    HDC dc = GetDC(m_window);
    m_dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(m_window, dc);
    CreateFonts();
    AddToolTips();
    Load();
    CentreOnOwner();
}

void frmOptions::CreateFonts()
{
    auto *dialogFont = reinterpret_cast<HFONT>(SendMessageW(m_window, WM_GETFONT, 0, 0));
    LOGFONTW bold{};
    if (dialogFont && GetObjectW(dialogFont, sizeof bold, &bold)) {
        bold.lfWeight = FW_BOLD;
        m_boldFont = CreateFontIndirectW(&bold);
    }
    LOGFONTW serif{};
    serif.lfHeight = -MulDiv(12, m_dpi, 72);
    serif.lfWeight = FW_NORMAL;
    serif.lfCharSet = DEFAULT_CHARSET;
    serif.lfQuality = CLEARTYPE_QUALITY;
    wcscpy_s(serif.lfFaceName, L"Times New Roman");
    m_serifFont = CreateFontIndirectW(&serif);
    serif.lfWeight = FW_BOLD;
    m_serifBoldFont = CreateFontIndirectW(&serif);

    const auto use = [this](int id, HFONT font) {
        if (font)
            SendDlgItemMessageW(m_window, id, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    };
    for (int id :
         {Id::CmbProv, Id::CmbFormat, Id::CmdFont, Id::LblTimeOpros, Id::LblTCor, Id::LblMsgPeriod, Id::LblMsgTime})
        use(id, m_boldFont);
    use(Id::Lbl2, m_serifBoldFont);
    for (int id : {Id::Lbl3, Id::CmdOk, Id::CmdCancel})
        use(id, m_serifFont);
}

void frmOptions::AddToolTips()
{
    m_toolTips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_window, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (!m_toolTips)
        return;
    // Long tips wrap instead of running across the screen.
    SendMessageW(m_toolTips, TTM_SETMAXTIPWIDTH, 0, MulDiv(400, m_dpi, 96));
    const std::pair<int, std::string_view> tips[] = {
        {Id::CmbProv, texts::kCmbProvTip},
        {Id::PicFontColor, texts::kPicFontColorTip},
        {Id::CmdFont, texts::kCmdFontTip},
        {Id::PicBackColor, texts::kPicBackColorTip},
        {Id::LblTimeOpros, texts::kLblTimeOprosTip},
        {Id::LblTCor, texts::kLblTCorTip},
        {Id::Lbl2, texts::kUnitTip},
        {Id::CmbFormat, texts::kCmbFormatTip},
        {Id::ChkIfNotUpdate, texts::kChkIfNotUpdateTip},
        {Id::PicMsgColor, texts::kPicMsgColorTip},
        {Id::LblMsgPeriod, texts::kLblMsgPeriodTip},
        {Id::LblMsgTime, texts::kLblMsgTimeTip},
        {Id::Lbl3, texts::kUnitTip},
    };
    for (const auto &[id, tip] : tips) {
        std::wstring text = Widen(tip);
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_window;
        tool.uId = reinterpret_cast<UINT_PTR>(Control(id));
        tool.lpszText = text.data(); // copied by the tooltip control
        SendMessageW(m_toolTips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// Centred on the owner's window, or on the work area of the screen without one; kept
// inside that monitor's work area either way.
void frmOptions::CentreOnOwner()
{
    RECT self{};
    GetWindowRect(m_window, &self);
    HWND owner = GetWindow(m_window, GW_OWNER);
    RECT around{};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    HMONITOR screen = MonitorFromWindow(owner ? owner : m_window, MONITOR_DEFAULTTOPRIMARY);
    GetMonitorInfoW(screen, &monitor);
    if (!owner || !GetWindowRect(owner, &around))
        around = monitor.rcWork;
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;
    int left = (around.left + around.right - width) / 2;
    int top = (around.top + around.bottom - height) / 2;
    left = std::clamp<int>(left, monitor.rcWork.left, std::max<int>(monitor.rcWork.left, monitor.rcWork.right - width));
    top = std::clamp<int>(top, monitor.rcWork.top, std::max<int>(monitor.rcWork.top, monitor.rcWork.bottom - height));
    SetWindowPos(m_window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void frmOptions::Load()
{
    HWND providers = Control(Id::CmbProv);
    for (const std::string &name : m_model.ProviderNames())
        SendMessageW(providers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(name).c_str()));
    SendMessageW(providers, CB_SETCURSEL, static_cast<WPARAM>(m_model.ProviderIndex()), 0);

    HWND formats = Control(Id::CmbFormat);
    for (const std::string &sample : m_model.FormatSamples())
        SendMessageW(formats, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(sample).c_str()));
    SendMessageW(formats, CB_SETCURSEL, static_cast<WPARAM>(m_model.FormatIndex()), 0);
    // The list drops down far enough for all ten entries: by its height with the classic
    // controls, by its count of visible entries with common controls 6.
    SendMessageW(formats, CB_SETMINVISIBLE, OptionsDialogModel::kFormatCount, 0);
    RECT place{};
    GetWindowRect(formats, &place);
    POINT corner{place.left, place.top};
    ScreenToClient(m_window, &corner);
    MoveWindow(formats, corner.x, corner.y, place.right - place.left,
               MulDiv(OptionsDialogModel::kFormatListHeight, m_dpi, 96), TRUE);

    for (const BarControl &spin : kSpinBars) {
        const auto range = OptionsDialogModel::Range(spin.bar);
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE;
        info.nMax = std::abs(range.bottom - range.top);
        SetScrollInfo(Control(spin.id), SB_CTL, &info, FALSE);
        SetBar(spin.bar);
    }
    const auto trans = OptionsDialogModel::Range(Bar::Trans);
    HWND slider = Control(Id::ScrlTrans);
    SendMessageW(slider, TBM_SETRANGE, FALSE, MAKELPARAM(trans.top, trans.bottom));
    SendMessageW(slider, TBM_SETLINESIZE, 0, 1);
    SendMessageW(slider, TBM_SETPAGESIZE, 0, static_cast<LPARAM>(trans.pageStep));
    SetBar(Bar::Trans);

    CheckDlgButton(m_window, Id::ChkDiffTime, m_model.ShowAge() ? BST_CHECKED : BST_UNCHECKED);
    ApplyDiffTimeEnabling();
    CheckDlgButton(m_window, Id::ChkIfNotUpdate, m_model.AgeOnlyWhenStale() ? BST_CHECKED : BST_UNCHECKED);
}

// The control takes the model's position for the bar, and its value box the text.
void frmOptions::SetBar(Bar bar)
{
    if (bar == Bar::Trans) {
        SendMessageW(Control(Id::ScrlTrans), TBM_SETPOS, TRUE, m_model.Position(bar));
    } else {
        for (const BarControl &spin : kSpinBars) {
            if (spin.bar == bar)
                SetScrollPos(Control(spin.id), SB_CTL, ScrollValue(bar, m_model.Position(bar)), TRUE);
        }
    }
    ShowBarText(bar);
}

void frmOptions::ShowBarText(Bar bar)
{
    const int id = ValueBoxOf(bar);
    const std::wstring text = Widen(m_model.Text(bar));
    SetDlgItemTextW(m_window, id, text.c_str());
    if (bar != Bar::Trans)
        return;
    // The caption keeps its left edge and takes the width of its text.
    HWND caption = Control(id);
    HDC dc = GetDC(caption);
    auto *font = reinterpret_cast<HFONT>(SendMessageW(caption, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(caption, dc);
    RECT place{};
    GetWindowRect(caption, &place);
    SetWindowPos(caption, nullptr, 0, 0, size.cx, place.bottom - place.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The frame's border under the old, wider caption shows again.
    InvalidateRect(Control(Id::Fram6), nullptr, TRUE);
    InvalidateRect(caption, nullptr, TRUE);
}

void frmOptions::Scrolled(HWND control, int code)
{
    if (control == Control(Id::ScrlTrans)) {
        m_model.Move(Bar::Trans, static_cast<int>(SendMessageW(control, TBM_GETPOS, 0, 0)));
        ShowBarText(Bar::Trans);
        return;
    }
    for (const BarControl &spin : kSpinBars) {
        if (Control(spin.id) != control)
            continue;
        const auto range = OptionsDialogModel::Range(spin.bar);
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(control, SB_CTL, &info);
        int value = info.nPos;
        switch (code) {
        case SB_LINEUP: --value; break;
        case SB_LINEDOWN: ++value; break;
        case SB_PAGEUP: value -= range.pageStep; break;
        case SB_PAGEDOWN: value += range.pageStep; break;
        case SB_TOP: value = info.nMin; break;
        case SB_BOTTOM: value = info.nMax; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: value = info.nTrackPos; break;
        default: return; // SB_ENDSCROLL
        }
        value = std::clamp(value, info.nMin, info.nMax);
        m_model.Move(spin.bar, BarPosition(spin.bar, value));
        SetBar(spin.bar);
    }
}

void frmOptions::ApplyDiffTimeEnabling()
{
    const bool enabled = m_model.MessageControlsEnabled();
    for (int id : kMessageControls)
        EnableWindow(Control(id), enabled);
}

void frmOptions::ChooseColor(Box box, int id)
{
    m_model.SetColor(box, mColorSelect::SelectColor(m_model.Color(box), m_window));
    InvalidateRect(Control(id), nullptr, TRUE);
}

// A colour box: a sunken well filled with its colour, the focus shown inside it.
void frmOptions::DrawColorBox(const DRAWITEMSTRUCT &item)
{
    Box box = Box::FontColor;
    if (item.CtlID == static_cast<UINT>(Id::PicBackColor))
        box = Box::BackColor;
    else if (item.CtlID == static_cast<UINT>(Id::PicMsgColor))
        box = Box::MsgColor;
    RECT well = item.rcItem;
    DrawEdge(item.hDC, &well, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    const bool disabled = item.itemState & ODS_DISABLED;
    HBRUSH fill = CreateSolidBrush(disabled ? GetSysColor(COLOR_3DFACE) : static_cast<COLORREF>(m_model.Color(box)));
    FillRect(item.hDC, &well, fill);
    DeleteObject(fill);
    if (item.itemState & ODS_FOCUS) {
        InflateRect(&well, -2, -2);
        DrawFocusRect(item.hDC, &well);
    }
}

void frmOptions::Ok()
{
    // These three are read only here.
    m_model.SetProviderIndex(static_cast<int>(SendMessageW(Control(Id::CmbProv), CB_GETCURSEL, 0, 0)));
    m_model.SetFormatIndex(static_cast<int>(SendMessageW(Control(Id::CmbFormat), CB_GETCURSEL, 0, 0)));
    m_model.SetAgeOnlyWhenStale(IsDlgButtonChecked(m_window, Id::ChkIfNotUpdate) == BST_CHECKED);
    if (const auto failure = m_model.Save()) {
        // The dialog stays open: the user's choices are not lost and OK can be tried again
        // once the cause is removed.
        MessageBoxW(m_window, Widen(failure->Message()).c_str(), Widen(texts::kSaveFailedTitle).c_str(),
                    MB_OK | MB_ICONERROR);
        return;
    }
    m_saved = true;
    m_done = true;
}

INT_PTR frmOptions::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (code != BN_CLICKED && code != 0)
            return FALSE;
        switch (id) {
        case Id::CmdOk: Ok(); return TRUE;
        case Id::CmdCancel: m_done = true; return TRUE;
        case Id::CmdFont: mFontSelect::SelectFont(m_model.Font(), m_window); return TRUE;
        case Id::PicFontColor: ChooseColor(Box::FontColor, id); return TRUE;
        case Id::PicBackColor: ChooseColor(Box::BackColor, id); return TRUE;
        case Id::PicMsgColor: ChooseColor(Box::MsgColor, id); return TRUE;
        case Id::ChkDiffTime:
            m_model.SetShowAge(IsDlgButtonChecked(m_window, Id::ChkDiffTime) == BST_CHECKED);
            ApplyDiffTimeEnabling();
            return TRUE;
        default: return FALSE;
        }
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
        if (lParam) {
            Scrolled(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    case WM_CTLCOLORSTATIC: {
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        if (std::find(std::begin(kValueBoxes), std::end(kValueBoxes), id) == std::end(kValueBoxes))
            return FALSE;
        auto *dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc,
                     GetSysColor(IsWindowEnabled(reinterpret_cast<HWND>(lParam)) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_HIGHLIGHTTEXT));
    }
    case WM_DRAWITEM: DrawColorBox(*reinterpret_cast<const DRAWITEMSTRUCT *>(lParam)); return TRUE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // On the background, a frame (frames let presses through) or the transparency caption.
        mMoveWin::DragWindow(m_window);
        return TRUE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            SetWindowPos(m_window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return FALSE;
    default: return FALSE;
    }
}
