#pragma once

#include "LocaleInfo.h"

#include <map>
#include <memory>
#include <set>
#include <string>

class SaverClock;
class SaverSocket;
class SaverTimer;
class ServerDirectory;
class SettingsStore;
class TemperatureDisplay;
struct SaverState;

// The poll and its answer: Opros sends the request to the current address of the row in
// use, the reply wait timer moves along the row's addresses while nobody answers, and the
// reply handler takes the reading in.
//
// Only a datagram from port 25002 of an address this run has sent a poll to in the row
// in use counts as a reply. Anything else on the socket is read and dropped and leaves
// the cycle, the row's index and the reading as they were: a stray or forged datagram
// must not be able to change what the screen shows.
class ReadingExchange {
public:
    // What the socket error handler does: nivalis opens its socket again on a new port,
    // nivalisx keeps the stock control's socket as it is.
    enum class ErrorPolicy { Rebind, KeepSocket };

    ReadingExchange(SaverState &state, ServerDirectory &directory, SaverSocket &socket, SaverClock &clock,
                    TemperatureDisplay &display, SettingsStore &store, ErrorPolicy policy, LocaleInfo locale);
    // Leaves the socket's events unhandled.
    ~ReadingExchange();
    ReadingExchange(const ReadingExchange &) = delete;
    ReadingExchange &operator=(const ReadingExchange &) = delete;

    // Start-up: the reply wait timer, disabled, 2000 ms.
    void CreateReplyTimer();
    // Sends one poll unless a cycle is still waiting for its reply.
    void Opros();
    // True while the reply wait timer runs, i.e. a cycle waits for its reply.
    bool CycleWaiting() const;

    // The event handlers, public so that the tests can drive them one by one.
    void OnReplyWaitExpired();
    void OnDataArrival(int bytesTotal);
    void OnSocketError(int number, const std::string &description, bool *cancelDisplay);
    void OnSent(const std::string &address);

    // False while the write to the store failed; the store's LastError says why.
    bool LastSaveSucceeded() const { return m_lastSaveOk; }

private:
    void Send(const std::string &data);
    bool FromPolledServer() const;

    SaverState &m_state;
    ServerDirectory &m_directory;
    SaverSocket &m_socket;
    SaverClock &m_clock;
    TemperatureDisplay &m_display;
    SettingsStore &m_store;
    ErrorPolicy m_policy;
    LocaleInfo m_locale;
    std::unique_ptr<SaverTimer> m_replyWait;       // tmr(3)
    std::map<int, std::set<std::string>> m_polled; // row -> addresses polled in it
    bool m_socketOpen = true;
    bool m_lastSaveOk = true;
};
