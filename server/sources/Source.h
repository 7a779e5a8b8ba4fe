#pragma once

#include "Reading.h"

#include <ctime>
#include <optional>
#include <string>

namespace temperd {

// What one read of a source gave: a reading, or the reason there is none.
struct SourceResult {
    std::optional<Reading> reading;
    std::string error;
    // Something worth one log line whatever the health, such as the first line of a kind
    // the source could not use; the source says each thing once.
    std::string note = {};
};

// How a source that keeps a connection to a server (an MQTT broker) stands with it, as the
// status page shows it. Times are the wall clock.
struct LinkStatus {
    bool connected = false;
    // Connected: since when. Not connected: since when the last connection ended or the
    // last attempt failed; 0 when there was none yet.
    std::time_t since = 0;
    // Not connected: when the next attempt starts; 0 while one is under way.
    std::time_t retryAt = 0;
    // False when the source has given up until restarted (a setup only a person can fix).
    bool retrying = true;
};

// A thermometer the server takes its readings from. Reads may block (a DS18B20
// conversion takes most of a second, a command may hang until its timeout), so they run on
// the poller's thread, never on the one that answers requests.
class Source {
public:
    virtual ~Source() = default;

    // How the source was named on the command line, for log lines.
    virtual std::string Describe() const = 0;

    // At start-up: an empty text when the source can be read at all, else why not.
    // A source whose content is merely bad right now is readable; that is a failed read.
    virtual std::string CheckReadable() const = 0;

    // One read. now is the wall clock, for sources whose readings carry no time of their own.
    virtual SourceResult Read(std::time_t now) = 0;

    // A descriptor that turns readable when a stream-fed source has news before the next
    // interval, so readings are stamped when they arrive; -1 for sources read on schedule.
    virtual int WaitFd() const { return -1; }

    // The state of the source's connection, from any thread; none for sources that keep no
    // connection.
    virtual std::optional<LinkStatus> Link() const { return std::nullopt; }

    // From another thread, when the server stops: a read in progress ends soon instead of
    // running to its timeout, and later reads fail at once. Sources whose reads are short
    // need nothing here.
    virtual void Cancel() {}
};

} // namespace temperd
