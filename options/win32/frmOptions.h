#pragma once

#include "OptionsDialogModel.h"

#include <windows.h>

#include <string>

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
    // The controls, by their design names; OK and Cancel are the dialog's own IDOK and
    // IDCANCEL, so Enter and Esc reach them.
    enum ControlId : int {
        CmdOk = IDOK,         // cmdOkCancel(1)
        CmdCancel = IDCANCEL, // cmdOkCancel(0)
        Fram0 = 100,
        Fram1,
        Fram2,
        Fram3,
        Fram4,
        Fram5,
        Fram6,
        CmbProv,
        PicFontColor,
        CmdFont,
        PicBackColor,
        ScrlTrans,
        LblTrans,
        Lbl1,
        LblTimeOpros,
        ScrlTimeOpros,
        Lbl0,
        LblTCor,
        ScrlT,
        Lbl2,
        CmbFormat,
        ChkDiffTime,
        ChkIfNotUpdate,
        Line1,
        Lin0,
        Lin2,
        PicMsgColor,
        LblMsgPeriod,
        ScrlMsgPeriod,
        Lbl4,
        LblMsgTime,
        ScrlMsgTOut,
        Lbl3,
    };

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
    HFONT m_boldFont = nullptr;
    HFONT m_serifFont = nullptr;
    HFONT m_serifBoldFont = nullptr;
    int m_dpi = 96;
    bool m_done = false;
    bool m_saved = false;
};
