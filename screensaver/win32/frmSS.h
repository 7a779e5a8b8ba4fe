#pragma once

#include "CommandLine.h"
#include "FontObject.h"
#include "GdiLabelView.h"
#include "LocaleInfo.h"
#include "ReadingExchange.h"
#include "SaverSession.h"
#include "SaverState.h"
#include "SessionWindow.h"
#include "Win32SaverClock.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

class SaverSocket;
class SettingsStore;

// The screen-saver window of the Windows programs: one topmost popup over the whole
// virtual screen, or a child filling the client area of a host's preview window. It is
// the surface the view draws the label on, makes and shows itself as the session asks,
// owns the platform hooks (cursor, the system's saver flag, layered transparency), and
// reports its input and its end to the session, which decides everything else.
class frmSS : public SessionWindow {
public:
    struct Program {
        std::wstring name;      // for messages: "Nivalis", "NivalisX"
        std::string requestTag; // "Scr_A " or "Scr_X "
        ReadingExchange::ErrorPolicy policy;
        HINSTANCE instance = nullptr;
        // The end of the process (ExitProcess); the tests keep theirs alive and only
        // take note.
        std::function<void(int status)> endProcess;
    };

    frmSS(SaverSocket &ws, SettingsStore &store, const LocaleInfo &locale, Program program);
    ~frmSS() override;
    frmSS(const frmSS &) = delete;
    frmSS &operator=(const frmSS &) = delete;

    // The load handler: the session's start-up sequence, then the run mode. Returns the
    // status to end the program with at once (a failed bind, a window that does not
    // exist), or nothing when the message loop is to run. The settings mode ends in
    // Unload.
    std::optional<int> Load(const commandline::Options &options) { return m_session.Load(options); }

    // The unload handler: the desktop restored, the reading written, the process ended.
    // Runs once; later calls do nothing.
    void Unload() { m_session.Unload(); }

    HWND Window() const { return m_window; }
    GdiLabelView &View() { return m_view; }
    const SaverState &State() const { return m_session.State(); }
    const FontObject &Font() const { return m_font; }

    // What the user is told before the program ends, without a window: the box, and the
    // line on the error output.
    static void ShowFailure(const std::wstring &programName, const Failure &failure);

    // SessionWindow
    std::string RunFullScreen() override;
    std::string RunPreview(const commandline::Options &options) override;
    void ShowSettings() override;
    void RestoreDesktop() override;
    void ShowFailure(const Failure &failure) override { ShowFailure(m_program.name, failure); }
    void ReportError(const std::string &line) override;
    void EndProcess(int status) override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    bool CreateSaverWindow(HWND parent, DWORD style, DWORD exStyle, const RECT &place);
    void TakeFocus();
    // The full-screen window is the foreground window, has the focus, and no visible
    // window stands above it.
    bool HoldsTheScreen() const;

    Program m_program;
    SettingsStore &m_store;
    LocaleInfo m_locale;
    // The label's font, which the display and the settings dialog share.
    FontObject m_font;
    Win32SaverClock m_clock;
    GdiLabelView m_view;
    SaverSession m_session;
    HWND m_window = nullptr;
    HWND m_previewParent = nullptr;
    bool m_cursorHidden = false;
    bool m_destroying = false;
};
