#pragma once

#include "CommandLine.h"
#include "InputExitRule.h"
#include "LocaleInfo.h"
#include "ReadingExchange.h"
#include "SaverEngine.h"
#include "SaverSocket.h"
#include "SaverState.h"
#include "SessionWindow.h"

#include <functional>
#include <optional>
#include <random>
#include <string>

class SaverClock;
class SaverView;
class SettingsStore;
struct FontObject;

// One run of the screen saver from its load to its unload, the same on every platform:
// the start-up sequence and the run mode it ends in, the box of a failed bind, which
// input ends a run, and the unload steps. It owns the saver's record and engine; the
// platform's window does what the session asks of it through SessionWindow and reports
// its input and its end here.
class SaverSession {
public:
    struct Setup {
        std::string requestTag; // "Scr_A " or "Scr_X "
        ReadingExchange::ErrorPolicy policy;
        LocaleInfo locale; // the user's
        // Uniform in [0, 1), for the label's places; empty: a generator seeded from the
        // clock.
        std::function<double()> random = {};
    };

    // `font` is the label's, which the display and the settings dialog share.
    SaverSession(SessionWindow &window, SaverView &view, FontObject &font, SaverSocket &socket, SaverClock &clock,
                 SettingsStore &store, Setup setup);

    // The socket library could not start, before any window exists: what the user is
    // told. It is the box a failed bind shows, since to the user both mean that the
    // saver cannot reach the network, and a line for the error output besides.
    static SessionWindow::Failure StartFailure(const SaverSocket::Failure &failure);
    // A failed bind at start-up.
    static SessionWindow::Failure BindFailure(const SaverSocket::Failure &failure);

    // The load handler: the start-up sequence, then the run mode. Returns the status to
    // end the program with at once (a failed bind, a window that cannot be made or
    // used), or nothing when the event loop is to run. The settings mode ends in Unload.
    std::optional<int> Load(const commandline::Options &options);

    // The unload handler: the desktop restored, the reading written, the process ended.
    // Runs once; later calls do nothing.
    void Unload();

    // The process is asked to stop (a signal, the host going away): as an unload,
    // except while the box of a failed bind is up, when nothing was read that could
    // be written and the program ends as that failure does.
    void Stop();

    // Input on the window; each may end a full-screen run. A preview ignores them all.
    void OnKeyDown();
    void OnMouseDown();
    // Positions in screen units, so that moves over any of the run's windows compare.
    void OnMouseMove(float x, float y);

    // The window is a preview inside a host's window: the host owns the input, the
    // focus, the cursor and the system's saver flag.
    bool IsPreview() const { return m_state.IsPreview; }

    SaverState &State() { return m_state; }
    const SaverState &State() const { return m_state; }
    SaverEngine &Engine() { return m_engine; }

private:
    SessionWindow &m_window;
    SettingsStore &m_store;
    SaverState m_state;
    std::mt19937 m_random;
    std::uniform_real_distribution<double> m_unit{0.0, 1.0};
    SaverEngine m_engine;
    InputExitRule m_input;
    bool m_bindFailed = false;
    bool m_unloaded = false;
};
