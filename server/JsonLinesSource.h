#pragma once

#include "FlatJsonLine.h"
#include "Source.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace temperd {

// KEY=VALUE from --match: a line is used only when its KEY holds exactly VALUE (strings
// decoded, numbers as written).
struct JsonMatch {
    std::string key;
    std::string value;
};

// JSON lines as rtl_433 -F json or an MQTT bridge print them, from a file that grows (a
// log; read from the start, then followed like tail -f, and reopened when rotated or cut)
// or from standard input ("-"). The temperature is temperature_C, else temperature_F
// converted, else temperature; the time is the line's "time" when present, else the time
// the line arrived (also when "time" is relative to the start of a replayed recording, as
// rtl_433 -r writes it). A log longer than a megabyte is taken up at its last 256 KiB. Lines
// that are not flat JSON objects, that do not match or carry no temperature are skipped;
// why a line was dropped is told once for each kind of reason.
// Between new lines the last matching reading stands, with its own timestamp. A growing
// file is watched with inotify, so a new line is read (and stamped) when it is written,
// not at the next scheduled read.
class JsonLinesSource : public Source {
public:
    JsonLinesSource(std::string path, std::vector<JsonMatch> matches);
    ~JsonLinesSource() override;
    JsonLinesSource(const JsonLinesSource &) = delete;
    JsonLinesSource &operator=(const JsonLinesSource &) = delete;

    std::string Describe() const override { return "json:" + path_; }
    std::string CheckReadable() const override;
    SourceResult Read(std::time_t now) override;
    int WaitFd() const override;

    // Why a line that was meant for us gave no reading. kind names the reason without
    // the line's own text, so each kind is told once; example is what the line held.
    struct Dropped {
        std::string kind;
        std::string example;
        std::string Text() const { return example.empty() ? kind : kind + ": " + example; }
    };

    // The reading one line gives, if it matches and carries a usable temperature. A line
    // that is damaged, or matches but cannot be used, says why in dropped; a line of
    // another sensor, or one without a temperature, is simply not ours.
    std::optional<Reading> ReadingFromLine(std::string_view line, std::time_t arrival,
                                           Dropped *dropped = nullptr) const;
    // The same rules with the --match filters given here, for other sources of such lines
    // (an MQTT topic carrying rtl_433's events).
    static std::optional<Reading> ReadingFromLine(std::string_view line, const std::vector<JsonMatch> &matches,
                                                  std::time_t arrival, Dropped *dropped);

    // rtl_433's time forms: "YYYY-MM-DD HH:MM:SS" in local time (also with "T", fractional
    // seconds, and "Z" or a +HH:MM offset), Unix seconds as a number or digit string, and
    // "@SECONDS.FRACTIONs" from the start of a replayed recording, which is taken as the
    // arrival.
    static std::optional<std::time_t> ParseTime(const FlatJsonLine::Value &value, std::time_t arrival);

private:
    bool Open(std::string &error);
    void Close();
    bool ReopenIfReplaced();
    void TakeBytes(const char *data, std::size_t size, std::time_t now, bool &gotReading);
    void TakeLine(std::string_view line, std::time_t now, bool &gotReading);
    void WatchFile();
    void DrainWatch();

    std::string path_;
    std::vector<JsonMatch> matches_;
    int fd_ = -1;
    int watchFd_ = -1; // inotify on the followed file, when it is a regular file
    bool isStdin_;
    bool isRegularFile_ = false;
    bool ended_ = false;
    bool skippingLongLine_ = false;
    std::string pending_;
    std::optional<Reading> latest_;
    std::optional<Dropped> lastDropped_;
    std::set<std::string> toldKinds_; // bounded: the kinds are a short fixed list
    std::string note_;
};

} // namespace temperd
