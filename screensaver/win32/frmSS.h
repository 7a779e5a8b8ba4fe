#pragma once

#include "CommandLine.h"
#include "FontObject.h"
#include "GdiLabelView.h"
#include "InputExitRule.h"
#include "LocaleInfo.h"
#include "ReadingExchange.h"
#include "SaverEngine.h"
#include "SaverState.h"
#include "Win32SaverClock.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <random>
#include <string>

class SaverSocket;
class SettingsStore;

// The screen-saver window of the Windows programs: one topmost popup over the whole
// virtual screen, or a child filling the client area of a host's preview window. It owns
// the platform hooks (cursor, the system's saver flag, layered transparency), the input
// rule and the saver's engine; the view draws the label on it. What to show and when is
// the engine's.
class frmSS {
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
    ~frmSS();
    frmSS(const frmSS &) = delete;
    frmSS &operator=(const frmSS &) = delete;

    // The load handler: the start-up sequence, then the run mode. Returns the status to
    // end the program with at once (a failed bind, a window that does not exist), or
    // nothing when the message loop is to run. The settings mode ends in Unload.
    std::optional<int> Load(const commandline::Options &options);

    // The unload handler: the desktop restored, the reading written, the process ended.
    // Runs once; later calls do nothing.
    void Unload();

    HWND Window() const { return m_window; }
    GdiLabelView &View() { return m_view; }
    const SaverState &State() const { return m_state; }
    const FontObject &Font() const { return m_font; }

    // The texts of the box a failed bind shows: title and text.
    static std::pair<std::wstring, std::wstring> BindFailureTexts(const SaverSocket::Failure &failure);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    bool CreateSaverWindow(HWND parent, DWORD style, DWORD exStyle, const RECT &place);
    // False when the window cannot be made.
    bool RunFullScreen();
    // Empty on success, else why the window cannot be used.
    std::wstring RunPreview(HWND parent);
    void ShowSettings(HWND owner);
    void ShowBindFailure(const SaverSocket::Failure &failure);
    void RestoreDesktop();
    void TakeFocus();
    // The full-screen window is the foreground window, has the focus, and no visible
    // window stands above it.
    bool HoldsTheScreen() const;
    void EndOnInput(bool end);

    Program m_program;
    SettingsStore &m_store;
    LocaleInfo m_locale;
    SaverState m_state;
    FontObject m_font;
    Win32SaverClock m_clock;
    std::mt19937 m_random;
    std::uniform_real_distribution<double> m_unit{0.0, 1.0};
    GdiLabelView m_view;
    SaverEngine m_engine;
    InputExitRule m_input;
    HWND m_window = nullptr;
    HWND m_previewParent = nullptr;
    bool m_cursorHidden = false;
    bool m_unloaded = false;
    bool m_destroying = false;
};
