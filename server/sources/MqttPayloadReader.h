#pragma once

#include "JsonLineReader.h"
#include "Reading.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace temperd {

// Turns one MQTT message into a reading. Home automation publishes temperatures in a few
// shapes, told apart by their content, not their topic (topics are the user's to name):
// - a bare number in degrees Celsius: ESPHome's sensor state, Home Assistant's
//   statestream, rtl_433's per-field topics such as .../temperature_C;
// - a flat JSON object without "last_seen": an rtl_433 event, read exactly as a line of the
//   json: source (the same fields, "time" and --match filters);
// - other JSON objects: Zigbee2MQTT's device state ("temperature", its time in
//   "last_seen") and Tasmota's tele/.../SENSOR ("Time", one object per sensor holding
//   "Temperature", "TempUnit" "C" or "F"). A payload with more than one such temperature
//   is ambiguous and dropped, naming the candidates, unless a JSON pointer (--field)
//   picks one.
// The time of a reading is the payload's own where it carries one, else the arrival; a
// time before 2000 or ahead of the arrival by more than a few minutes is none of its own.
// A retained message is the broker's stored copy of unknown age: without a time of its
// own it is no fresh reading and is dropped. So is a payload with a "TempUnit" other than
// C or F, and one nested deeper than any device's report.
class MqttPayloadReader {
public:
    using Dropped = JsonLineReader::Dropped;

    // field: a JSON pointer such as "/DS18B20-2/Temperature", or empty.
    MqttPayloadReader(std::string field, std::vector<JsonMatch> matches);

    // The reading a message gives. A message meant for us that cannot be used says why in
    // dropped; one without a temperature (another sensor, another kind of report) or one
    // the --match filters leave out leaves dropped empty.
    std::optional<Reading> Read(std::string_view payload, std::time_t arrival, bool retained,
                                Dropped *dropped = nullptr) const;

    // Empty when text is a JSON pointer that --field can take, else why not.
    static std::string CheckField(const std::string &text);

    // A payload longer than this is no sensor report.
    static constexpr std::size_t kMaxPayloadBytes = 64 * 1024;

private:
    std::string m_field;
    std::vector<JsonMatch> m_matches;
};

} // namespace temperd
