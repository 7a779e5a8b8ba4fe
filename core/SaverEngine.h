#pragma once

#include "LocaleInfo.h"
#include "ReadingExchange.h"
#include "SaverSocket.h"
#include "ServerDirectory.h"
#include "TemperatureDisplay.h"
#include "TickLoop.h"

#include <functional>
#include <optional>
#include <string>

class SaverClock;
class SaverView;
class SettingsStore;
struct FontObject;
struct SaverState;

// Everything of the saver that is not a widget: the start-up read of the settings, the
// first poll, the timers, the display logic. The window owns one and stays thin; the
// tests drive one with a fake clock, view and socket.
class SaverEngine {
public:
    struct Setup {
        std::string requestTag; // "Scr_A " or "Scr_X "
        ReadingExchange::ErrorPolicy policy;
        std::function<double()> random; // uniform in [0, 1)
        LocaleInfo locale;              // the user's
    };

    SaverEngine(SaverState &state, FontObject &font, SaverView &view, SaverSocket &socket, SaverClock &clock,
                SettingsStore &store, Setup setup);

    // The start-up sequence up to the run mode: settings, the stored reading on the
    // label, the request, the row guess, the bind, the reply wait timer, the first poll,
    // the main tick and the age check. Returns the bind failure, if any; nothing else
    // has been started then and the caller ends the program.
    std::optional<SaverSocket::Failure> Load();

    TemperatureDisplay &Display() { return m_display; }
    ReadingExchange &Exchange() { return m_exchange; }
    TickLoop &Ticks() { return m_ticks; }
    ServerDirectory &Directory() { return m_directory; }

    // The unload step that keeps the reading: false when the store cannot be written.
    bool SaveReading();

private:
    SaverState &m_state;
    FontObject &m_font;
    SaverView &m_view;
    SaverSocket &m_socket;
    SettingsStore &m_store;
    std::string m_tag;
    LocaleInfo m_locale;
    ServerDirectory m_directory;
    TemperatureDisplay m_display;
    ReadingExchange m_exchange;
    TickLoop m_ticks;
};
