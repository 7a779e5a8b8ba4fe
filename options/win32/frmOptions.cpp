#include "frmOptions.h"

#include "DialogFonts.h"
#include "DialogTemplate.h"
#include "FontObject.h"
#include "OptionsDialogLayout.h"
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

namespace layout = optionsdialoglayout;
namespace texts = optionsdialogtexts;
using Control = layout::Control;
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

// What a control is in the template: its class, caption and style.
struct Kind {
    DialogTemplate::Atom atom;
    const wchar_t *className; // a registered class instead of the atom
    std::wstring text;
    DWORD style;
};

Kind KindOf(Control control)
{
    using A = DialogTemplate::Atom;
    // A frame does not paint over the controls laid on its border, which come before it.
    constexpr DWORD kFrame = BS_GROUPBOX | WS_GROUP | WS_CLIPSIBLINGS;
    constexpr DWORD kValueBox = SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY | WS_BORDER;
    // Unit labels take the presses on them, so these never move the window.
    constexpr DWORD kUnit = SS_LEFT | SS_NOPREFIX | SS_NOTIFY;
    constexpr DWORD kSpin = SBS_VERT | WS_TABSTOP;
    constexpr DWORD kColorBox = BS_OWNERDRAW | WS_TABSTOP;
    constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
    switch (control) {
    case Control::Window: break;
    case Control::Fram0: return {A::Button, nullptr, WithMnemonic(texts::kFram0, L"п"), kFrame};
    case Control::Fram1: return {A::Button, nullptr, WithMnemonic(texts::kFram1, L"б"), kFrame};
    case Control::Fram2: return {A::Button, nullptr, WithMnemonic(texts::kFram2, L"р"), kFrame};
    case Control::Fram3: return {A::Button, nullptr, WithMnemonic(texts::kFram3, L"к"), kFrame};
    // Its caption is the check box's, laid over the border's start.
    case Control::Fram4: return {A::Button, nullptr, L"", kFrame};
    case Control::Fram5: return {A::Button, nullptr, WithMnemonic(texts::kFram5, L"м"), kFrame};
    case Control::Fram6: return {A::Button, nullptr, WithMnemonic(texts::kFram6, L"ф"), kFrame};
    case Control::CmbProv:
    case Control::CmbFormat: return {A::ComboBox, nullptr, L"", kList};
    case Control::PicFontColor:
    case Control::PicBackColor:
    case Control::PicMsgColor: return {A::Button, nullptr, L"", kColorBox};
    case Control::CmdFont: return {A::Button, nullptr, WithMnemonic(texts::kCmdFont, L"и"), BS_PUSHBUTTON | WS_TABSTOP};
    // The transparency caption lies on its frame's top border. Without SS_NOTIFY a press on
    // it reaches the window, which moves.
    case Control::LblTrans: return {A::Static, nullptr, Widen(texts::kTransStem), SS_LEFT | SS_NOPREFIX};
    case Control::ScrlTrans: return {A::Button, TRACKBAR_CLASSW, L"", TBS_HORZ | TBS_BOTH | TBS_NOTICKS | WS_TABSTOP};
    case Control::Lbl1: return {A::Static, nullptr, Widen(texts::kLbl1), kUnit};
    case Control::Lbl0: return {A::Static, nullptr, Widen(texts::kLbl0), kUnit};
    case Control::Lbl2: return {A::Static, nullptr, Widen(texts::kLbl2), kUnit};
    case Control::Lbl3: return {A::Static, nullptr, Widen(texts::kLbl3), kUnit};
    case Control::Lbl4: return {A::Static, nullptr, Widen(texts::kLbl4), kUnit};
    case Control::LblTimeOpros: return {A::Static, nullptr, L"1.5", kValueBox};
    case Control::LblTCor: return {A::Static, nullptr, L"0.0", kValueBox};
    case Control::LblMsgPeriod: return {A::Static, nullptr, L"0", kValueBox};
    case Control::LblMsgTime: return {A::Static, nullptr, L"0.0", kValueBox};
    case Control::ScrlTimeOpros:
    case Control::ScrlT:
    case Control::ScrlMsgPeriod:
    case Control::ScrlMsgTOut: return {A::ScrollBar, nullptr, L"", kSpin};
    // The frame's caption, with its own access key: Alt and it focus this box, so Space
    // then toggles this option, and the box shows the focus around its caption.
    case Control::ChkDiffTime: return {A::Button, nullptr, WithMnemonic(texts::kChkDiffTime, L"з"), kCheck};
    case Control::ChkIfNotUpdate: return {A::Button, nullptr, WithMnemonic(texts::kChkIfNotUpdate, L"н"), kCheck};
    case Control::Line1: return {A::Static, nullptr, L"", SS_ETCHEDHORZ};
    case Control::Lin0:
    case Control::Lin2: return {A::Static, nullptr, L"", SS_ETCHEDVERT};
    case Control::CmdOk:
        return {A::Button, nullptr, WithMnemonic(texts::kCmdOk, L"в"), BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP};
    case Control::CmdCancel:
        return {A::Button, nullptr, WithMnemonic(texts::kCmdCancel, L"т"), BS_PUSHBUTTON | WS_TABSTOP};
    }
    return {A::Static, nullptr, L"", 0};
}

// The etched pair of SS_ETCHEDHORZ and SS_ETCHEDVERT covers where both strokes of a rule
// run: across, the dark one ends a pixel short of the place's end and the light one starts
// two pixels in; down, they stand side by side at the place's left.
layout::Place EtchedPart(layout::Place place)
{
    constexpr int kPixel = 15;
    if (place.width > place.height)
        return {place.left + 2 * kPixel, place.top, place.width - 3 * kPixel, 2 * kPixel};
    return {place.left, place.top, 2 * kPixel, place.height};
}

DialogTemplate BuildTemplate()
{
    // No title bar, no system menu, a fixed frame; not in the task bar; kept on top. The
    // font is the system's dialog font, which has Cyrillic on every system. A unit more each
    // way keeps the controls at the far edges inside whatever the pixels round to.
    DialogTemplate dialog(WS_POPUP | DS_MODALFRAME | DS_SHELLFONT, WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                          static_cast<short>(DluX(layout::kClientWidth) + 1),
                          static_cast<short>(DluY(layout::kClientHeight) + 1), L"MS Shell Dlg", 8);
    for (const layout::Row &row : layout::Rows()) {
        Kind kind = KindOf(row.control);
        const RECT units = frmOptions::DialogUnits(row.control);
        dialog.Add({frmOptions::IdOf(row.control), kind.className ? kind.className : L"", kind.atom,
                    std::move(kind.text), kind.style, 0, static_cast<short>(units.left), static_cast<short>(units.top),
                    static_cast<short>(units.right - units.left), static_cast<short>(units.bottom - units.top)});
    }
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
}

RECT frmOptions::DialogUnits(layout::Control control)
{
    const layout::Row &row = layout::RowOf(control);
    layout::Place place = layout::InWindow(control);
    if (row.sizing == layout::Sizing::Rule)
        place = EtchedPart(place);
    if (row.dropped > 0)
        place.height = row.dropped;
    return {DluX(place.left), DluY(place.top), DluX(place.left + place.width), DluY(place.top + place.height)};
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
    FitToTexts();
    AddToolTips();
    Load();
    CentreOnOwner();
}

void frmOptions::CreateFonts()
{
    m_fonts = std::make_unique<DialogFonts>(m_dpi, reinterpret_cast<HFONT>(SendMessageW(m_window, WM_GETFONT, 0, 0)));
    const auto use = [this](int id, HFONT font) {
        if (font)
            SendDlgItemMessageW(m_window, id, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    };
    for (int id :
         {Id::CmbProv, Id::CmbFormat, Id::CmdFont, Id::LblTimeOpros, Id::LblTCor, Id::LblMsgPeriod, Id::LblMsgTime})
        use(id, m_fonts->Bold());
    use(Id::Lbl2, m_fonts->SerifBold());
    for (int id : {Id::Lbl3, Id::CmdOk, Id::CmdCancel})
        use(id, m_fonts->Serif());
}

// The extent of the control's caption in its own font, without the access key's mark.
SIZE frmOptions::TextSize(HWND control) const
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    if (!(GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX) || GetDlgCtrlID(control) == Id::ChkDiffTime
        || GetDlgCtrlID(control) == Id::ChkIfNotUpdate)
        std::erase(text, L'&');
    HDC dc = GetDC(control);
    auto *font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    size.cy = std::max<LONG>(size.cy, metrics.tmHeight);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size;
}

// The rows that take their size from their text, or from what the control needs, get it
// now that every control has its font.
void frmOptions::FitToTexts()
{
    for (const layout::Row &row : layout::Rows()) {
        if (row.sizing != layout::Sizing::Text && row.sizing != layout::Sizing::Grow
            && row.sizing != layout::Sizing::OverBorder)
            continue;
        HWND control = Control(IdOf(row.control));
        RECT place{};
        GetWindowRect(control, &place);
        MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT *>(&place), 2);
        SIZE need = TextSize(control);
        if (row.sizing == layout::Sizing::Text) {
            SetWindowPos(control, nullptr, place.left, place.top, need.cx, need.cy, SWP_NOZORDER | SWP_NOACTIVATE);
            continue;
        }
        wchar_t className[32] = {};
        GetClassNameW(control, className, 32);
        if (_wcsicmp(className, TRACKBAR_CLASSW) == 0) {
            // The track bar draws its thumb to the height it has: the classic one, pointing
            // both ways, is 25 pixels high at 96 dpi.
            need = {0, MulDiv(25, m_dpi, 96)};
        } else if (wcscmp(className, L"Button") == 0) {
            // A check box: the square, the blank after it and the focus mark around the text.
            need.cx += MulDiv(20, m_dpi, 96);
            need.cy = std::max<LONG>(need.cy + MulDiv(2, m_dpi, 96), MulDiv(13, m_dpi, 96));
        }
        const int width = std::max<int>(place.right - place.left, need.cx);
        const int height = std::max<int>(place.bottom - place.top, need.cy);
        int top = (place.top + place.bottom - height) / 2;
        if (row.sizing == layout::Sizing::OverBorder) {
            // Centred on the frame's top line, which runs through the middle of a line of
            // the dialog font.
            RECT frame{};
            GetWindowRect(
                Control(IdOf(row.container == layout::Control::Window ? layout::Control::Fram4 : row.container)),
                &frame);
            MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT *>(&frame), 2);
            HDC dc = GetDC(m_window);
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(m_window, WM_GETFONT, 0, 0)));
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            SelectObject(dc, old);
            ReleaseDC(m_window, dc);
            top = frame.top + std::max(0, static_cast<int>(metrics.tmHeight) / 2 - height / 2);
        }
        SetWindowPos(control, nullptr, place.left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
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
    // The list drops down far enough for all ten entries: by its height in the template
    // with the classic controls, by its count of visible entries with common controls 6.
    SendMessageW(formats, CB_SETMINVISIBLE, OptionsDialogModel::kFormatCount, 0);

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
    // The caption keeps its left edge and takes the size of its text.
    HWND caption = Control(id);
    const SIZE size = TextSize(caption);
    SetWindowPos(caption, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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
