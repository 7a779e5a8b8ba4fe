#pragma once

#include "OptionsDialogLayout.h"
#include "OptionsDialogModel.h"

#include <windows.h>

#include <memory>
#include <string>

class DialogFonts;

class ServerDirectory;
class SettingsStore;
struct FontObject;
struct LocaleInfo;
struct SaverState;

// The settings dialog as a Win32 dialog on OptionsDialogModel, which holds what the
// controls mean, their texts and what OK writes; this class holds the window, its
// controls, the choosers and the modal loop.
//
// The window has no title bar: it is moved by dragging its background, a frame or the
// transparency caption with any mouse button. Enter presses the default button "Ввод",
// Esc "Отмена"; every caption has a mnemonic. Its own modal loop sees every key before
// the control that has the focus, so Shift, Ctrl or Alt held unlock the shortest
// polling periods, and it keeps delivering the messages of the thread's other windows
// (the saver's timers and sockets) while it runs.
class frmOptions {
public:
    // The control ids: OK and Cancel are the dialog's own IDOK and IDCANCEL, so Enter and
    // Esc reach them; the others follow the layout's order.
    static constexpr int kFirstId = 100;
    static constexpr int IdOf(optionsdialoglayout::Control control)
    {
        using C = optionsdialoglayout::Control;
        return control == C::CmdOk ? IDOK : control == C::CmdCancel ? IDCANCEL : kFirstId + static_cast<int>(control);
    }
    // The controls, by their design names.
    enum ControlId : int {
        CmdOk = IDOK,         // cmdOkCancel(1)
        CmdCancel = IDCANCEL, // cmdOkCancel(0)
        Fram0 = kFirstId + static_cast<int>(optionsdialoglayout::Control::Fram0),
        Fram1 = kFirstId + static_cast<int>(optionsdialoglayout::Control::Fram1),
        Fram2 = kFirstId + static_cast<int>(optionsdialoglayout::Control::Fram2),
        Fram3 = kFirstId + static_cast<int>(optionsdialoglayout::Control::Fram3),
        Fram4 = kFirstId + static_cast<int>(optionsdialoglayout::Control::Fram4),
        Fram5 = kFirstId + static_cast<int>(optionsdialoglayout::Control::Fram5),
        Fram6 = kFirstId + static_cast<int>(optionsdialoglayout::Control::Fram6),
        CmbProv = kFirstId + static_cast<int>(optionsdialoglayout::Control::CmbProv),
        PicFontColor = kFirstId + static_cast<int>(optionsdialoglayout::Control::PicFontColor),
        CmdFont = kFirstId + static_cast<int>(optionsdialoglayout::Control::CmdFont),
        PicBackColor = kFirstId + static_cast<int>(optionsdialoglayout::Control::PicBackColor),
        ScrlTrans = kFirstId + static_cast<int>(optionsdialoglayout::Control::ScrlTrans),
        LblTrans = kFirstId + static_cast<int>(optionsdialoglayout::Control::LblTrans),
        Lbl1 = kFirstId + static_cast<int>(optionsdialoglayout::Control::Lbl1),
        LblTimeOpros = kFirstId + static_cast<int>(optionsdialoglayout::Control::LblTimeOpros),
        ScrlTimeOpros = kFirstId + static_cast<int>(optionsdialoglayout::Control::ScrlTimeOpros),
        Lbl0 = kFirstId + static_cast<int>(optionsdialoglayout::Control::Lbl0),
        LblTCor = kFirstId + static_cast<int>(optionsdialoglayout::Control::LblTCor),
        ScrlT = kFirstId + static_cast<int>(optionsdialoglayout::Control::ScrlT),
        Lbl2 = kFirstId + static_cast<int>(optionsdialoglayout::Control::Lbl2),
        CmbFormat = kFirstId + static_cast<int>(optionsdialoglayout::Control::CmbFormat),
        ChkDiffTime = kFirstId + static_cast<int>(optionsdialoglayout::Control::ChkDiffTime),
        ChkIfNotUpdate = kFirstId + static_cast<int>(optionsdialoglayout::Control::ChkIfNotUpdate),
        Line1 = kFirstId + static_cast<int>(optionsdialoglayout::Control::Line1),
        Lin0 = kFirstId + static_cast<int>(optionsdialoglayout::Control::Lin0),
        Lin2 = kFirstId + static_cast<int>(optionsdialoglayout::Control::Lin2),
        PicMsgColor = kFirstId + static_cast<int>(optionsdialoglayout::Control::PicMsgColor),
        LblMsgPeriod = kFirstId + static_cast<int>(optionsdialoglayout::Control::LblMsgPeriod),
        ScrlMsgPeriod = kFirstId + static_cast<int>(optionsdialoglayout::Control::ScrlMsgPeriod),
        Lbl4 = kFirstId + static_cast<int>(optionsdialoglayout::Control::Lbl4),
        LblMsgTime = kFirstId + static_cast<int>(optionsdialoglayout::Control::LblMsgTime),
        ScrlMsgTOut = kFirstId + static_cast<int>(optionsdialoglayout::Control::ScrlMsgTOut),
        Lbl3 = kFirstId + static_cast<int>(optionsdialoglayout::Control::Lbl3),
    };

    // The control's place in the template, in dialog units: the layout's place in twips,
    // far edges converted so that neighbours that meet in twips meet here too. A drop-down
    // list reaches down over its opened list; an etched rule covers its etched pair.
    static RECT DialogUnits(optionsdialoglayout::Control control);

    frmOptions(SaverState &state, FontObject &labelFont, SettingsStore &store, const ServerDirectory &directory,
               const LocaleInfo &locale);
    ~frmOptions();
    frmOptions(const frmOptions &) = delete;
    frmOptions &operator=(const frmOptions &) = delete;

    // Creates the window, still hidden, centred on owner, or on the screen without one.
    // False when the window cannot be created.
    bool Create(HWND owner);
    // Shows the window and runs the modal loop, with the owner disabled, until "Ввод" has
    // written the settings or "Отмена" (Esc) was pressed; then destroys the window.
    // True when the settings were written.
    bool RunModal();

    HWND Window() const { return m_window; }
    HWND Control(int id) const { return GetDlgItem(m_window, id); }
    OptionsDialogModel &Model() { return m_model; }

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void InitDialog();
    void CreateFonts();
    void FitToTexts();
    SIZE TextSize(HWND control) const;
    void AddToolTips();
    void CentreOnOwner();
    void Load();
    void SetBar(OptionsDialogModel::Bar bar);
    void ShowBarText(OptionsDialogModel::Bar bar);
    void Scrolled(HWND bar, int code);
    void ApplyDiffTimeEnabling();
    void ChooseColor(OptionsDialogModel::Box box, int id);
    void DrawColorBox(const DRAWITEMSTRUCT &item);
    void Ok();
    void NoteModifiers(const MSG &message);

    OptionsDialogModel m_model;
    HWND m_window = nullptr;
    HWND m_toolTips = nullptr;
    std::unique_ptr<DialogFonts> m_fonts;
    int m_dpi = 96;
    bool m_done = false;
    bool m_saved = false;
};
