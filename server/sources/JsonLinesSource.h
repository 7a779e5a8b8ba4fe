#pragma once

#include "JsonLineReader.h"
#include "Source.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace temperd {

// JSON lines as rtl_433 -F json or an MQTT bridge print them (each read by JsonLineReader),
// from a file that grows (a log; read from the start, then followed like tail -f, and
// reopened when rotated or cut) or from standard input ("-"). A log longer than a megabyte
// is taken up at its last 256 KiB. Lines that are not flat JSON objects, that do not match
// or carry no temperature are skipped; why a line was dropped is told once for each kind
// of reason.
// Between new lines the last matching reading stands, with its own timestamp. A growing
// file is watched with inotify, so a new line is read (and stamped) when it is written,
// not at the next scheduled read.
class JsonLinesSource : public Source {
public:
    JsonLinesSource(std::string path, std::vector<JsonMatch> matches);
    ~JsonLinesSource() override;
    JsonLinesSource(const JsonLinesSource &) = delete;
    JsonLinesSource &operator=(const JsonLinesSource &) = delete;

    std::string Describe() const override { return "json:" + m_path; }
    std::string CheckReadable() const override;
    SourceResult Read(std::time_t now) override;
    int WaitFd() const override;

    using Dropped = JsonLineReader::Dropped;

    // The reading one line gives under this source's --match filters (JsonLineReader).
    std::optional<Reading> ReadingFromLine(std::string_view line, std::time_t arrival,
                                           Dropped *dropped = nullptr) const;

private:
    bool Open(std::string &error);
    void Close();
    bool ReopenIfReplaced();
    void TakeBytes(const char *data, std::size_t size, std::time_t now, bool &gotReading);
    void TakeLine(std::string_view line, std::time_t now, bool &gotReading);
    void WatchFile();
    void DrainWatch();

    std::string m_path;
    std::vector<JsonMatch> m_matches;
    int m_fd = -1;
    int m_watchFd = -1; // inotify on the followed file, when it is a regular file
    bool m_isStdin;
    bool m_isRegularFile = false;
    bool m_ended = false;
    bool m_skippingLongLine = false;
    std::string m_pending;
    std::optional<Reading> m_latest;
    std::optional<Dropped> m_lastDropped;
    std::set<std::string> m_toldKinds; // bounded: the kinds are a short fixed list
    std::string m_note;
};

} // namespace temperd
