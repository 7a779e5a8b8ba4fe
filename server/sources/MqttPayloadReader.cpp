#include "MqttPayloadReader.h"

#include "FlatJsonLine.h"
#include "Reading.h"
#include "ReadingProtocol.h"
#include "TextInput.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace temperd {

namespace {

using Json = nlohmann::json;

// A log line quotes at most this much of what a payload held.
constexpr std::size_t kMaxExampleBytes = 160;

std::string Example(std::string_view text)
{
    text = textinput::Trim(text);
    if (text.size() > kMaxExampleBytes)
        return std::string(text.substr(0, kMaxExampleBytes)) + "...";
    return std::string(text);
}

// What a log line shows of one value: a string or a number as it stands, a nested value
// only as its kind. Writing out a nested value recurses once per level, and a payload may
// nest as deep as its bytes allow.
std::string Shown(const Json &value)
{
    if (value.is_object())
        return "{...}";
    if (value.is_array())
        return "[...]";
    return Example(value.is_string() ? value.get<std::string>() : value.dump());
}

// What --match compares against: strings decoded, other scalars as JSON writes them.
std::string MatchText(const Json &value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// No device nests its report more than a few levels. A payload nested deeper is refused
// before it is parsed, so that nothing done with the document later (a copy, a
// comparison, writing it out: all recursive) can run out of stack on it.
constexpr int kMaxNesting = 32;

bool NestedDeeperThan(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character, which may be a quote
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit)
                return true;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return false;
}

std::optional<double> NumberIn(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return textinput::ParseNumber(value.get<std::string>());
    return std::nullopt;
}

// Where a payload keeps its own time: Zigbee2MQTT's "last_seen" (ISO text, local ISO
// text with its offset, or milliseconds since 1970), Tasmota's "Time" (the device's local
// time) and rtl_433's "time". Nothing when it carries none; an error when the time is
// there but not understood, which must never pass for the arrival; and the key whose time
// was read but cannot be the moment of measurement (before any set clock, or well ahead
// of the arrival: a clock never set, a local time in a zone ahead of ours, a forgery),
// which leaves the message with no time of its own.
struct OwnTime {
    std::optional<std::time_t> time;
    std::string unreadable;  // the key whose time could not be read
    std::string implausible; // the key whose time is not believed
    std::string text;
};

OwnTime TimeOf(const Json &document, std::time_t arrival)
{
    if (!document.is_object())
        return {};
    for (const char *key : {"last_seen", "Time", "time"}) {
        const auto found = document.find(key);
        if (found == document.end())
            continue;
        std::optional<std::time_t> time;
        if (found->is_number() && std::string_view(key) == "last_seen") {
            const double milliseconds = found->get<double>();
            if (milliseconds >= 0 && milliseconds < 253402300800000.0)
                time = static_cast<std::time_t>(milliseconds / 1000.0);
        } else if (found->is_string() && found->get<std::string>().starts_with('@')) {
            return {}; // rtl_433 replaying a recording: as fresh as its arrival, no time of its own
        } else if (found->is_string() || found->is_number()) {
            FlatJsonLine::Value value;
            value.kind = found->is_string() ? FlatJsonLine::Kind::String : FlatJsonLine::Kind::Number;
            value.text = found->is_string() ? found->get<std::string>() : found->dump();
            value.number = found->is_number() ? found->get<double>() : 0.0;
            time = JsonLineReader::ParseTime(value, arrival);
        }
        if (!time)
            return {std::nullopt, key, {}, Shown(*found)};
        if (!IsPlausibleOwnTime(*time, arrival))
            return {std::nullopt, {}, key, Shown(*found)};
        return {std::min(*time, arrival), {}, {}, {}};
    }
    return {};
}

// One place in a payload that may hold the temperature.
struct Candidate {
    std::string pointer;
    const Json *value;
};

// Zigbee2MQTT's "temperature" beside the device's other values, and Tasmota's sensors,
// each an object holding "Temperature". An ESP32 running Tasmota reports its own chip's
// temperature the same way; that is never the weather, so it is no candidate.
std::vector<Candidate> CandidatesIn(const Json &document)
{
    std::vector<Candidate> candidates;
    for (const auto &[key, value] : document.items()) {
        if (key == "temperature")
            candidates.push_back({"/temperature", &value});
        else if (value.is_object() && value.contains("Temperature") && key != "ESP32")
            candidates.push_back({(Json::json_pointer() / key / "Temperature").to_string(), &value["Temperature"]});
    }
    return candidates;
}

enum class Unit { Celsius, Fahrenheit, Unknown };

// Tasmota says in "TempUnit" which unit all its temperatures are in, "C" or "F"; any other
// unit is one we cannot convert from, and taking it for Celsius would show a wrong value.
// Without it, a field picked by name says so itself (rtl_433's temperature_2_F).
Unit UnitOf(const Json &document, const std::string &pointer)
{
    if (document.is_object()) {
        const auto unit = document.find("TempUnit");
        if (unit != document.end())
            return *unit == "C" ? Unit::Celsius : *unit == "F" ? Unit::Fahrenheit : Unit::Unknown;
    }
    return pointer.ends_with("_F") ? Unit::Fahrenheit : Unit::Celsius;
}

constexpr const char *kRetainedWithoutTime =
    "a retained message without a time of its own (the broker's copy, of unknown age)";
constexpr const char *kRetainedWithImplausibleTime =
    "a retained message whose own time is before 2000 or ahead of ours (the broker's copy, of unknown age)";

} // namespace

MqttPayloadReader::MqttPayloadReader(std::string field, std::vector<JsonMatch> matches)
    : m_field(std::move(field)), m_matches(std::move(matches))
{
}

std::string MqttPayloadReader::CheckField(const std::string &text)
{
    if (text.empty() || text.front() != '/')
        return "--field wants a JSON pointer such as /DS18B20-2/Temperature, not '" + text + "'";
    try {
        const Json::json_pointer pointer(text);
    } catch (const Json::exception &) {
        return "--field: '" + text + "' is no JSON pointer (write ~0 for ~ and ~1 for / in a key)";
    }
    return {};
}

std::optional<Reading> MqttPayloadReader::Read(std::string_view payload, std::time_t arrival, bool retained,
                                               Dropped *dropped) const
{
    Dropped why;
    const auto reading = [&]() -> std::optional<Reading> {
        if (payload.size() > kMaxPayloadBytes) {
            why = {"a payload longer than " + std::to_string(kMaxPayloadBytes) + " bytes", {}};
            return std::nullopt;
        }
        // The temperature and, when the payload says, its time; the rest is common.
        std::optional<double> celsius;
        OwnTime own;
        const std::optional<double> bareNumber = textinput::ParseNumber(payload);
        std::string error;
        const std::optional<FlatJsonLine> flat =
            m_field.empty() && !bareNumber ? FlatJsonLine::Parse(payload, error) : std::nullopt;

        if (bareNumber && m_field.empty()) {
            if (!m_matches.empty())
                return std::nullopt; // a bare number has no keys to match
            celsius = bareNumber;
        } else if (flat && flat->Find("last_seen") == nullptr) {
            // An rtl_433 event: the json: source's rules, whole.
            auto event = JsonLineReader::ReadingFromLine(payload, m_matches, arrival, &why);
            if (!event)
                return std::nullopt;
            if (retained) {
                // The event's reading falls back to its arrival where its time is none of
                // its own; a retained copy has no arrival worth the name.
                const FlatJsonLine::Value *time = flat->Find("time");
                const std::optional<std::time_t> own = time == nullptr || time->text.starts_with('@')
                                                           ? std::nullopt
                                                           : JsonLineReader::ParseTime(*time, arrival);
                if (!own) {
                    why = {kRetainedWithoutTime, {}};
                    return std::nullopt;
                }
                if (!IsPlausibleOwnTime(*own, arrival)) {
                    why = {kRetainedWithImplausibleTime, "time = " + Example(time->text)};
                    return std::nullopt;
                }
            }
            return event;
        } else {
            if (NestedDeeperThan(payload, kMaxNesting)) {
                why = {"a payload nested deeper than " + std::to_string(kMaxNesting) + " levels", Example(payload)};
                return std::nullopt;
            }
            const Json document = Json::parse(payload, nullptr, false);
            if (document.is_discarded()) {
                why = {"a payload that is neither a number nor JSON", Example(payload)};
                return std::nullopt;
            }
            if (!m_matches.empty()) {
                if (!document.is_object())
                    return std::nullopt;
                for (const JsonMatch &match : m_matches) {
                    const auto value = document.find(match.key);
                    if (value == document.end() || value->is_structured() || MatchText(*value) != match.value)
                        return std::nullopt;
                }
            }
            std::string pointer = m_field;
            const Json *value = nullptr;
            if (!m_field.empty()) {
                try {
                    value = &document.at(Json::json_pointer(m_field));
                } catch (const Json::exception &) {
                    why = {"a payload without " + m_field, Example(payload)};
                    return std::nullopt;
                }
            } else {
                if (!document.is_object()) {
                    why = {"a JSON payload that is not an object", Example(payload)};
                    return std::nullopt;
                }
                const std::vector<Candidate> candidates = CandidatesIn(document);
                if (candidates.empty())
                    return std::nullopt; // no temperature in it: not ours
                if (candidates.size() > 1) {
                    std::string names;
                    for (const Candidate &candidate : candidates)
                        names += (names.empty() ? "" : ", ") + candidate.pointer;
                    why = {"a payload with more than one temperature (pick one with --field)", names};
                    return std::nullopt;
                }
                pointer = candidates.front().pointer;
                value = candidates.front().value;
            }
            celsius = NumberIn(*value);
            if (!celsius) {
                why = {"a temperature that is not a number", pointer + " = " + Shown(*value)};
                return std::nullopt;
            }
            switch (UnitOf(document, pointer)) {
            case Unit::Celsius: break;
            case Unit::Fahrenheit: celsius = (*celsius - 32.0) * 5.0 / 9.0; break;
            case Unit::Unknown:
                why = {"a \"TempUnit\" other than C or F", Shown(document["TempUnit"])};
                return std::nullopt;
            }
            own = TimeOf(document, arrival);
            if (!own.unreadable.empty()) {
                why = {"a \"" + own.unreadable + "\" that is not understood", own.text};
                return std::nullopt;
            }
        }

        if (!IsPlausibleCelsius(*celsius)) {
            why = {"a temperature out of range", readingprotocol::FormatCelsius(*celsius) + " °C"};
            return std::nullopt;
        }
        if (own.time)
            return Reading{*celsius, *own.time};
        if (retained) {
            if (own.implausible.empty())
                why = {kRetainedWithoutTime, {}};
            else
                why = {kRetainedWithImplausibleTime, own.implausible + " = " + own.text};
            return std::nullopt;
        }
        return Reading{*celsius, arrival};
    }();
    if (dropped != nullptr)
        *dropped = why;
    return reading;
}

} // namespace temperd
