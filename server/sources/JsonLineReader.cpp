/*
 * Turns one JSON line into a reading. FlatJsonLine parses it, the --match pairs filter it, the
 * first numeric temperature field is converted to Celsius and range-checked, and a "time" field
 * read by ParseTime may replace the arrival time. ReadingFromLine builds its result in a lambda so
 * every exit leaves its drop reason in one local, copied out once at the end. Blank lines, other
 * sensors' lines and lines without a temperature field give nothing and no reason.
 */
#include "JsonLineReader.h"

#include "ReadingProtocol.h"
#include "TextInput.h"

#include <algorithm>
#include <cmath>

namespace temperd {

namespace {

// A log line quotes at most this much of what a line held.
constexpr std::size_t kMaxExampleBytes = 160;

// A number field is taken as parsed, and a string field counts only when ParseNumber reads it. So
// "21.5" gives 21.5, while true or null give nothing.
std::optional<double> NumberIn(const FlatJsonLine::Value &value)
{
    if (value.kind == FlatJsonLine::Kind::Number)
        return value.number;
    if (value.kind == FlatJsonLine::Kind::String)
        return textinput::ParseNumber(value.text);
    return std::nullopt;
}

// Cuts a quoted text to kMaxExampleBytes and marks the cut with "...". A 200-byte value shows its
// first 160 bytes.
std::string Example(std::string text)
{
    if (text.size() > kMaxExampleBytes)
        text = text.substr(0, kMaxExampleBytes) + "...";
    return text;
}

} // namespace

std::optional<Reading> JsonLineReader::ReadingFromLine(std::string_view line, const std::vector<JsonMatch> &matches,
                                                       std::time_t arrival, Dropped *dropped)
{
    Dropped why;
    const auto reading = [&]() -> std::optional<Reading> {
        std::string error;
        const std::optional<FlatJsonLine> object = FlatJsonLine::Parse(line, error);
        if (!object) {
            // A blank line is no report at all.
            if (!textinput::Trim(line).empty())
                why = {"a line that is not a flat JSON object", Example(error)};
            return std::nullopt;
        }
        // Every pair must hold. A missing key or different text drops the line silently as another
        // sensor's, even "1" against "1.0", since numbers compare as written.
        for (const JsonMatch &match : matches) {
            const FlatJsonLine::Value *value = object->Find(match.key);
            if (value == nullptr || value->text != match.value)
                return std::nullopt;
        }
        // The first of the three fields that holds a number counts, even one out of range;
        // one that holds something else gives way to the next.
        std::optional<double> celsius;
        const char *unusable = nullptr;
        for (const char *key : {"temperature_C", "temperature_F", "temperature"}) {
            const FlatJsonLine::Value *value = object->Find(key);
            if (value == nullptr)
                continue;
            celsius = NumberIn(*value);
            if (!celsius) {
                if (unusable == nullptr)
                    unusable = key;
                continue;
            }
            // Fahrenheit becomes Celsius here: 68 gives (68 - 32) * 5 / 9 = 20.
            if (std::string_view(key) == "temperature_F")
                celsius = (*celsius - 32.0) * 5.0 / 9.0;
            break;
        }
        if (!celsius) {
            if (unusable != nullptr)
                why = {std::string("a \"") + unusable + "\" that is not a number",
                       Example(object->Find(unusable)->text)};
            return std::nullopt; // else another kind of sensor: no temperature in its lines
        }
        if (!IsPlausibleCelsius(*celsius)) {
            why = {"a temperature out of range", readingprotocol::FormatCelsius(*celsius) + " °C"};
            return std::nullopt;
        }
        std::time_t when = arrival;
        if (const FlatJsonLine::Value *time = object->Find("time")) {
            const auto parsed = ParseTime(*time, arrival);
            if (!parsed) {
                // A time we cannot read must not pass for "now".
                why = {"a \"time\" that is not understood", Example(time->text)};
                return std::nullopt;
            }
            // A time from before any set clock, or well ahead of ours (rtl_433 on a host whose
            // clock is wrong), is no moment of measurement: the line is as fresh as its arrival.
            if (IsPlausibleOwnTime(*parsed, arrival))
                when = std::min(*parsed, arrival);
        }
        return Reading{*celsius, when};
    }();
    if (dropped != nullptr)
        *dropped = why;
    return reading;
}

std::optional<std::time_t> JsonLineReader::ParseTime(const FlatJsonLine::Value &value, std::time_t arrival)
{
    // A numeric time is Unix seconds, accepted from 0 up to but not including 253402300800. The
    // cast drops the fraction, so 1700000000.9 gives 1700000000.
    if (value.kind == FlatJsonLine::Kind::Number)
        return value.number >= 0 && value.number < 253402300800.0
                   ? std::optional<std::time_t>(static_cast<std::time_t>(value.number))
                   : std::nullopt;
    if (value.kind != FlatJsonLine::Kind::String)
        return std::nullopt;
    const std::string &text = value.text;
    // rtl_433 -r writes the offset into the recording; the line is as fresh as its arrival.
    if (text.size() > 2 && text.front() == '@' && text.back() == 's') {
        const std::string_view offset = std::string_view(text).substr(1, text.size() - 2);
        // The offset must be only digits and dots and must parse as a number, as "@12.5s" does.
        // Its value itself is not used.
        if (offset.find_first_not_of("0123456789.") != std::string_view::npos || !textinput::ParseNumber(offset))
            return std::nullopt;
        return arrival;
    }
    if (!text.empty() && text.find_first_not_of("0123456789.") == std::string::npos) {
        const auto seconds = textinput::ParseNumber(text);
        if (!seconds || *seconds < 0 || *seconds >= 253402300800.0)
            return std::nullopt;
        return static_cast<std::time_t>(*seconds);
    }
    // Fixed positions: "YYYY-MM-DD HH:MM:SS", with "T" allowed for the blank.
    const auto digitsAt = [&text](std::size_t at, std::size_t count) -> int {
        if (at + count > text.size())
            return -1;
        int number = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            number = number * 10 + (text[i] - '0');
        }
        return number;
    };
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') || text[13] != ':'
        || text[16] != ':')
        return std::nullopt;
    // Ranges are checked per field only. Day 31 passes in any month and second 60 allows a leap
    // second; mktime or timegm normalise such dates.
    const int year = digitsAt(0, 4), month = digitsAt(5, 2), day = digitsAt(8, 2);
    const int hour = digitsAt(11, 2), minute = digitsAt(14, 2), second = digitsAt(17, 2);
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0
        || minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    // Fractional seconds need at least one digit and are discarded. "...:05.25Z" keeps 5 seconds
    // and leaves "Z" to read.
    std::string_view rest = std::string_view(text).substr(19);
    if (!rest.empty() && rest.front() == '.') {
        rest.remove_prefix(1);
        const auto digits = rest.find_first_not_of("0123456789");
        if (digits == 0)
            return std::nullopt;
        rest.remove_prefix(digits == std::string_view::npos ? rest.size() : digits);
    }
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // With nothing left, the time has no zone and is read as local time. tm_isdst -1 lets mktime
    // decide whether daylight saving applies.
    if (rest.empty()) {
        fields.tm_isdst = -1;
        const std::time_t local = std::mktime(&fields);
        return local == static_cast<std::time_t>(-1) ? std::nullopt : std::optional<std::time_t>(local);
    }
    long offset = 0;
    if (rest != "Z") {
        const std::string zone(rest);
        // The zone is either +HHMM (five characters) or +HH:MM (six, with a colon at index 3).
        // Anything else, such as "+02", fails.
        const bool colon = zone.size() == 6 && zone[3] == ':';
        if ((zone.size() != 5 && !colon) || (zone[0] != '+' && zone[0] != '-'))
            return std::nullopt;
        const auto twoDigits = [&zone](std::size_t at) {
            return zone[at] >= '0' && zone[at] <= '9' && zone[at + 1] >= '0' && zone[at + 1] <= '9'
                       ? (zone[at] - '0') * 10 + (zone[at + 1] - '0')
                       : -1;
        };
        const int offsetHours = twoDigits(1), offsetMinutes = twoDigits(colon ? 4 : 3);
        if (offsetHours < 0 || offsetHours > 14 || offsetMinutes < 0 || offsetMinutes > 59)
            return std::nullopt;
        // East of UTC is positive: "+02:00" gives 7200. Subtracting it from the fields taken as
        // UTC turns 12:00+02:00 into 10:00 UTC.
        offset = (offsetHours * 3600L + offsetMinutes * 60L) * (zone[0] == '-' ? -1 : 1);
    }
    const std::time_t utc = timegm(&fields);
    if (utc == static_cast<std::time_t>(-1))
        return std::nullopt;
    return utc - offset;
}

} // namespace temperd
