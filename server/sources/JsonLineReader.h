#pragma once

#include "FlatJsonLine.h"
#include "Reading.h"

#include <ctime>
#include <optional>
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

// One JSON line as rtl_433 -F json or an MQTT bridge print it, read into a reading: the
// temperature is temperature_C, else temperature_F converted, else temperature; the time
// is the line's "time" when present, else the time the line arrived (also when "time" is
// relative to the start of a replayed recording, as rtl_433 -r writes it, and when it is
// before 2000 or later than the arrival by more than a few minutes). Where the lines
// come from (a followed file, standard input, an MQTT topic) is the caller's business.
class JsonLineReader {
public:
    // Why a line that was meant for us gave no reading. kind names the reason without
    // the line's own text, so each kind is told once; example is what the line held.
    struct Dropped {
        std::string kind;
        std::string example;
        std::string Text() const { return example.empty() ? kind : kind + ": " + example; }
    };

    // The reading one line gives, if it passes the --match filters and carries a usable
    // temperature. A line that is damaged, or matches but cannot be used, says why in
    // dropped; a line of another sensor, or one without a temperature, is simply not ours.
    static std::optional<Reading> ReadingFromLine(std::string_view line, const std::vector<JsonMatch> &matches,
                                                  std::time_t arrival, Dropped *dropped);

    // rtl_433's time forms: "YYYY-MM-DD HH:MM:SS" in local time (also with "T", fractional
    // seconds, and "Z" or a +HH:MM offset), Unix seconds as a number or digit string, and
    // "@SECONDS.FRACTIONs" from the start of a replayed recording, which is taken as the
    // arrival.
    static std::optional<std::time_t> ParseTime(const FlatJsonLine::Value &value, std::time_t arrival);
};

} // namespace temperd
