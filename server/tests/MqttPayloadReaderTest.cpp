/*
 * Tests that MqttPayloadReader turns one MQTT message body into a Celsius reading with a
 * measurement time, or records in its Dropped object why it rejected the message, or yields
 * nothing for a message that carries no temperature. A table of payloads in several publishers'
 * formats is read against one fixed arrival time. It pins down units, own time versus arrival
 * time, retained-message rules, field picking and key matching. Further tests check JSON Pointer
 * validation, agreement with JsonLineReader on event lines, device local times read in the
 * server's zone, and refusal of deep nesting without recursion on a small thread stack.
 */
#include "sources/FlatJsonLine.h"
#include "sources/MqttPayloadReader.h"
#include "Rtl433LineGenerator.h"
#include "TextInput.h"
#include "TimeZoneGuard.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <utility>

using namespace temperd;

namespace {

// Fixed arrival time passed to every Read call; a reading with no usable time of its own takes
// this as its measuredAt.
constexpr std::time_t kArrival = 1704164645; // 2024-01-02 03:04:05 UTC
// Three o'clock UTC on the same day, 245 seconds before kArrival. It is the time most payloads
// state as their own, so a result equal to it shows that the payload's own time won over arrival.
constexpr std::time_t kThreeOClock = 1704164400;

// One row of the table; the trailing members have defaults, so short rows can leave them out.
struct PayloadCase {
    // Label shown by SCOPED_TRACE when a row fails.
    const char *what;
    std::string payload;
    // Whether the broker delivered the message as a retained copy; as the rows show, a retained
    // message needs a believable time of its own to be taken.
    bool retained = false;
    // JSON Pointer to the one temperature to use; when empty, the reader finds the temperature
    // itself.
    std::string field = {};
    // Key/value pairs a payload must carry to be taken; a mismatch yields no reading and no drop
    // text.
    std::vector<JsonMatch> matches = {};
    // Expected: a reading of celsius at measuredAt, else a dropped message whose text
    // holds dropped, else (both empty) a message that is not ours.
    std::optional<double> celsius = std::nullopt;
    // Checked only when celsius is set.
    std::time_t measuredAt = 0;
    // Matched as a substring, so a row needs to quote only the distinctive part of the reason.
    std::string dropped = {};
};

} // namespace

// Messages as ESPHome, Home Assistant, rtl_433, Zigbee2MQTT and Tasmota publish them,
// read in UTC so that their local times have a known meaning.
TEST(MqttPayloadReader, ReadsWhatHomeAutomationPublishes)
{
    // Pins the zone for this test so that payload times without an offset read as UTC.
    const TimeZoneGuard zone("UTC0");
    // Shared prefix left open with a trailing comma; each row appends its last field and the
    // closing brace, and every row built on it expects -4.21.
    const std::string z2m = R"({"battery":100,"humidity":67.13,"linkquality":87,"temperature":-4.21,"voltage":2995,)"
                            R"("update":{"installed_version":8704,"latest_version":8704,"state":"idle"},)";
    // Prefix with a device-local time and no offset, which under UTC equals kThreeOClock.
    const std::string tasmota = R"({"Time":"2024-01-02T03:00:00",)";
    // Event prefix whose time uses a space instead of T; its model and id are what the matching
    // rows test against.
    const std::string rtl433 = R"({"time":"2024-01-02 03:00:00","model":"Acurite-Tower","id":1234,"channel":"A",)"
                               R"("battery_ok":1,)";
    // Worked examples from the rows: 25.9 °F gives (25.9 − 32) × 5 / 9 ≈ −3.389 °C, and 28.22 °F
    // gives −2.1 °C. An epoch last_seen of 1704164400000 is in milliseconds and equals
    // kThreeOClock, and 04:00 at +01:00 is 03:00 UTC. An own time ahead of arrival falls back to
    // kArrival. A retained copy one minute ahead is still taken, while one ten minutes ahead is
    // dropped. Own times before 2000 fall back to arrival unless the message is retained.
    const PayloadCase cases[] = {
        {"ESPHome state", "-3.50", false, {}, {}, -3.5, kArrival},
        {"ESPHome state, retained by the broker", "-3.50", true, {}, {}, {}, 0, "retained message without a time"},
        {"ESPHome sensor that failed", "nan", false, {}, {}, {}, 0, "neither a number nor JSON: nan"},
        {"Home Assistant statestream", "21.4", false, {}, {}, 21.4, kArrival},
        {"Home Assistant statestream, entity gone", "unavailable", false, {}, {}, {}, 0, "neither a number nor JSON"},
        {"rtl_433 per-field topic", "12.3", false, {}, {}, 12.3, kArrival},
        {"a bare number no thermometer shows", "200", false, {}, {}, {}, 0, "out of range: 200.0 °C"},
        {"Zigbee2MQTT, last_seen ISO_8601",
         z2m + R"("last_seen":"2024-01-02T03:00:00.123Z"})",
         false,
         {},
         {},
         -4.21,
         kThreeOClock},
        {"Zigbee2MQTT, retained with its own time",
         z2m + R"("last_seen":"2024-01-02T03:00:00.123Z"})",
         true,
         {},
         {},
         -4.21,
         kThreeOClock},
        {"Zigbee2MQTT, last_seen ISO_8601_local",
         z2m + R"("last_seen":"2024-01-02T04:00:00.000+01:00"})",
         false,
         {},
         {},
         -4.21,
         kThreeOClock},
        {"Zigbee2MQTT, last_seen epoch", z2m + R"("last_seen":1704164400000})", false, {}, {}, -4.21, kThreeOClock},
        {"Zigbee2MQTT, last_seen off", z2m + R"("power_source":"Battery"})", false, {}, {}, -4.21, kArrival},
        {"Zigbee2MQTT, last_seen off, retained",
         z2m + R"("power_source":"Battery"})",
         true,
         {},
         {},
         {},
         0,
         "retained message"},
        {"Zigbee2MQTT, last_seen ahead of the clock",
         z2m + R"("last_seen":"2024-01-02T05:00:00Z"})",
         false,
         {},
         {},
         -4.21,
         kArrival},
        {"Zigbee2MQTT, last_seen a minute ahead of the clock, retained",
         z2m + R"("last_seen":"2024-01-02T03:05:05Z"})",
         true,
         {},
         {},
         -4.21,
         kArrival},
        {"Zigbee2MQTT, last_seen far ahead of the clock, retained",
         z2m + R"("last_seen":"9999-12-31T23:59:59Z"})",
         true,
         {},
         {},
         {},
         0,
         "retained message whose own time is before 2000 or ahead of ours (the broker's copy, of unknown age): "
         "last_seen = 9999-12-31T23:59:59Z"},
        {"Zigbee2MQTT, last_seen ten minutes ahead, retained",
         z2m + R"("last_seen":"2024-01-02T03:14:05Z"})",
         true,
         {},
         {},
         {},
         0,
         "retained message whose own time is before 2000 or ahead of ours"},
        {"Zigbee2MQTT, last_seen epoch of a clock never set",
         z2m + R"("last_seen":5000})",
         false,
         {},
         {},
         -4.21,
         kArrival},
        {"Zigbee2MQTT, last_seen epoch of a clock never set, retained",
         z2m + R"("last_seen":5000})",
         true,
         {},
         {},
         {},
         0,
         "retained message whose own time is before 2000 or ahead of ours (the broker's copy, of unknown age): "
         "last_seen = 5000"},
        {"Zigbee2MQTT, last_seen unreadable",
         z2m + R"("last_seen":"yesterday"})",
         false,
         {},
         {},
         {},
         0,
         "\"last_seen\" that is not understood: yesterday"},
        {"Zigbee2MQTT, flat with last_seen",
         R"({"temperature":19.5,"last_seen":"2024-01-02T03:00:00Z"})",
         false,
         {},
         {},
         19.5,
         kThreeOClock},
        {"Zigbee2MQTT, a door contact", R"({"battery":91,"contact":true,"linkquality":40,"update":{"state":"idle"}})",
         false},
        {"Tasmota DS18B20",
         tasmota + R"("DS18B20":{"Id":"01144A0CB2AA","Temperature":-3.4},"TempUnit":"C"})",
         false,
         {},
         {},
         -3.4,
         kThreeOClock},
        {"Tasmota DS18B20 in Fahrenheit",
         tasmota
             + R"("DS18B20":{"Id":"01144A0CB2AA","Temperature":25.9},)"
               R"("TempUnit":"F"})",
         false,
         {},
         {},
         (25.9 - 32.0) * 5.0 / 9.0,
         kThreeOClock},
        {"Tasmota in Kelvin, which it cannot be",
         tasmota + R"("DS18B20":{"Id":"01144A0CB2AA","Temperature":20.0},"TempUnit":"K"})",
         false,
         {},
         {},
         {},
         0,
         "a \"TempUnit\" other than C or F: K"},
        {"Tasmota with a unit that is no text",
         tasmota + R"("DS18B20":{"Temperature":20.0},"TempUnit":{"unit":["C"]}})",
         false,
         {},
         {},
         {},
         0,
         "a \"TempUnit\" other than C or F: {...}"},
        {"Tasmota before its clock is set",
         R"({"Time":"1970-01-01T00:00:05","DS18B20":{"Id":"01144A0CB2AA","Temperature":8.8},"TempUnit":"C"})",
         false,
         {},
         {},
         8.8,
         kArrival},
        {"Tasmota before its clock is set, retained",
         R"({"Time":"1970-01-01T00:00:05","DS18B20":{"Id":"01144A0CB2AA","Temperature":8.8},"TempUnit":"C"})",
         true,
         {},
         {},
         {},
         0,
         "own time is before 2000 or ahead of ours (the broker's copy, of unknown age): Time = 1970-01-01T00:00:05"},
        {"Tasmota on an ESP32, whose chip temperature is no weather",
         tasmota
             + R"("ESP32":{"Temperature":48.3},"DS18B20":{"Id":"01144A0CB2AA","Temperature":-3.4},)"
               R"("TempUnit":"C"})",
         false,
         {},
         {},
         -3.4,
         kThreeOClock},
        {"Tasmota with two DS18B20",
         tasmota
             + R"("DS18B20-1":{"Id":"01144A0CB2AA","Temperature":-3.4},)"
               R"("DS18B20-2":{"Id":"0316A2794AFF","Temperature":21.2},"TempUnit":"C"})",
         false,
         {},
         {},
         {},
         0,
         "more than one temperature (pick one with --field): /DS18B20-1/Temperature, "
         "/DS18B20-2/Temperature"},
        {"Tasmota with two DS18B20, one picked",
         tasmota
             + R"("DS18B20-1":{"Id":"01144A0CB2AA","Temperature":-3.4},)"
               R"("DS18B20-2":{"Id":"0316A2794AFF","Temperature":21.2},)"
               R"("TempUnit":"C"})",
         false,
         "/DS18B20-2/Temperature",
         {},
         21.2,
         kThreeOClock},
        {"Tasmota, a picked field that is not there",
         tasmota + R"("AM2301":{"Temperature":1.0},"TempUnit":"C"})",
         false,
         "/DS18B20-2/Temperature",
         {},
         {},
         0,
         "a payload without /DS18B20-2/Temperature"},
        {"Tasmota, a sensor that failed",
         tasmota + R"("DS18B20":{"Id":"01144A0CB2AA","Temperature":null}})",
         false,
         {},
         {},
         {},
         0,
         "a temperature that is not a number: /DS18B20/Temperature = null"},
        {"Zigbee2MQTT, a temperature nested in lists",
         R"({"temperature":[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]})",
         false,
         {},
         {},
         {},
         0,
         "a temperature that is not a number: /temperature = [...]"},
        {"Zigbee2MQTT, a last_seen nested in objects",
         R"({"temperature":1.5,"last_seen":{"a":{"b":{"c":"2024-01-02T03:00:00Z"}}}})",
         false,
         {},
         {},
         {},
         0,
         "a \"last_seen\" that is not understood: {...}"},
        {"Tasmota energy meter", tasmota + R"("ENERGY":{"Total":12.5,"Power":40}})", false},
        {"rtl_433 event",
         rtl433 + R"("temperature_C":-2.1,"humidity":80,"mic":"CHECKSUM"})",
         false,
         {},
         {},
         -2.1,
         kThreeOClock},
        {"rtl_433 event, retained with its time",
         rtl433 + R"("temperature_C":-2.1})",
         true,
         {},
         {},
         -2.1,
         kThreeOClock},
        {"rtl_433 event in Fahrenheit", rtl433 + R"("temperature_F":28.22})", false, {}, {}, -2.1, kThreeOClock},
        {"rtl_433 event matched",
         rtl433 + R"("temperature_C":-2.1})",
         false,
         {},
         {{"model", "Acurite-Tower"}, {"id", "1234"}},
         -2.1,
         kThreeOClock},
        {"rtl_433 event of another sensor",
         rtl433 + R"("temperature_C":-2.1})",
         false,
         {},
         {{"model", "Acurite-Tower"}, {"id", "99"}}},
        {"rtl_433 event of a clock never set",
         R"({"time":"1970-01-01 00:00:05","model":"Nexus-TH","id":7,"temperature_C":3.5})",
         false,
         {},
         {},
         3.5,
         kArrival},
        {"rtl_433 event of a clock never set, retained",
         R"({"time":"1970-01-01 00:00:05","model":"Nexus-TH","id":7,"temperature_C":3.5})",
         true,
         {},
         {},
         {},
         0,
         "own time is before 2000 or ahead of ours (the broker's copy, of unknown age): time = 1970-01-01 00:00:05"},
        {"rtl_433 event from the future, retained",
         R"({"time":"2099-01-02 03:00:00","model":"Nexus-TH","id":7,"temperature_C":3.5})",
         true,
         {},
         {},
         {},
         0,
         "own time is before 2000 or ahead of ours"},
        {"rtl_433 event with a damaged temperature",
         rtl433 + R"("temperature_C":"warm"})",
         false,
         {},
         {},
         {},
         0,
         "\"temperature_C\" that is not a number: warm"},
        {"rtl_433 event without time, retained",
         R"({"model":"Nexus-TH","id":7,"temperature_C":3.5})",
         true,
         {},
         {},
         {},
         0,
         "retained message"},
        {"rtl_433 event without time",
         R"({"model":"Nexus-TH","id":7,"temperature_C":3.5})",
         false,
         {},
         {},
         3.5,
         kArrival},
        {"rtl_433 dual probe, one picked",
         rtl433 + R"("temperature_1_C":20.5,"temperature_2_C":-6.5})",
         false,
         "/temperature_2_C",
         {},
         -6.5,
         kThreeOClock},
        {"a bare number where keys are to match", "-3.5", false, {}, {{"id", "1234"}}},
        {"a payload far too long",
         std::string(MqttPayloadReader::kMaxPayloadBytes + 1, '1'),
         false,
         {},
         {},
         {},
         0,
         "longer than"},
    };
    // Each row gets a fresh reader, since the field and the matches are fixed at construction.
    for (const PayloadCase &c : cases) {
        SCOPED_TRACE(c.what);
        const MqttPayloadReader reader(c.field, c.matches);
        MqttPayloadReader::Dropped dropped;
        // Dropped must stay empty both for readings and for messages that simply hold no
        // temperature.
        const auto reading = reader.Read(c.payload, kArrival, c.retained, &dropped);
        if (c.celsius) {
            // ASSERT ends the whole test, not just this row, because the lines below would
            // dereference an empty reading.
            ASSERT_TRUE(reading) << dropped.Text();
            // The tolerance absorbs rounding in the Fahrenheit conversion.
            EXPECT_NEAR(reading->celsius, *c.celsius, 1e-9);
            EXPECT_EQ(reading->measuredAt, c.measuredAt);
            EXPECT_EQ(dropped.Text(), "");
        } else {
            // Gtest evaluates the streamed message only when the expectation fails, that is, only
            // when a reading exists, so the dereference is valid there.
            EXPECT_FALSE(reading) << reading->celsius;
            // An empty expected text marks a message that is not ours, which must leave no drop
            // reason.
            if (c.dropped.empty())
                EXPECT_EQ(dropped.Text(), "");
            else
                EXPECT_NE(dropped.Text().find(c.dropped), std::string::npos) << dropped.Text();
        }
    }
}

// CheckField returns an empty string for a valid JSON Pointer and a reason otherwise. The text
// must start with a slash, and each tilde must be followed by 0 or 1. So "/a~1b/0" passes, while
// "~2", a trailing tilde and the empty pointer are all refused.
TEST(MqttPayloadReader, TellsAJsonPointerFromOtherText)
{
    EXPECT_EQ(MqttPayloadReader::CheckField("/DS18B20-2/Temperature"), "");
    EXPECT_EQ(MqttPayloadReader::CheckField("/a~1b/0"), "");
    for (const char *bad : {"", "DS18B20/Temperature", "/bad~2escape", "/trailing~"})
        EXPECT_NE(MqttPayloadReader::CheckField(bad), "") << bad;
}

// rtl_433's events over MQTT are lines of the json: source: every generated flat line,
// good or damaged, reads exactly as that source reads it, with and without filters.
TEST(MqttPayloadReader, Rtl433EventsReadAsJsonLines)
{
    const TimeZoneGuard zone("UTC0");
    // Each line goes through two readers: one unfiltered and one requiring this model and id. Each
    // is compared with the line reader given the same matches.
    const std::vector<JsonMatch> filters{{"model", "Acurite-Tower"}, {"id", "1234"}};
    const MqttPayloadReader all({}, {});
    const MqttPayloadReader matched({}, filters);
    // The fixed seed makes the 3000 generated lines the same on every run, so a failure can be
    // reproduced.
    Rtl433LineGenerator generator(20240102);
    int compared = 0, taken = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string line = generator.Next().text;
        std::string error;
        // The error text is not inspected; a line that fails flat parsing is simply skipped.
        const auto flat = FlatJsonLine::Parse(line, error);
        if (!flat || textinput::ParseNumber(line))
            continue; // not an rtl_433 event: other shapes' rules apply
        ++compared;
        for (const auto &[reader, matches] :
             {std::pair{&all, std::vector<JsonMatch>{}}, std::pair{&matched, filters}}) {
            JsonLineReader::Dropped asLine, asMessage;
            const auto expected = JsonLineReader::ReadingFromLine(line, matches, kArrival, &asLine);
            // Read as not retained, since lines from the line source have no retained state.
            const auto got = reader->Read(line, kArrival, false, &asMessage);
            ASSERT_EQ(got.has_value(), expected.has_value()) << line;
            // Drop texts must agree word for word, not just the outcome.
            EXPECT_EQ(asMessage.Text(), asLine.Text()) << line;
            if (got) {
                ++taken;
                // Compared exactly rather than within a tolerance.
                EXPECT_EQ(got->celsius, expected->celsius) << line;
                EXPECT_EQ(got->measuredAt, expected->measuredAt) << line;
            }
        }
    }
    // Ensures the generator produced enough events for the comparison to mean something; taken
    // counts both readers, so it can reach twice compared.
    EXPECT_GT(compared, 1000);
    EXPECT_GT(taken, 500);
}

// Tasmota's "Time" is the device's local time, read in the server's own zone: a device
// set to a zone ahead of the server's sends times hours ahead, which are none of its own.
TEST(MqttPayloadReader, TasmotaTimeIsReadInTheServersZone)
{
    // Sensor tail appended after each row's Time field, which carries no offset.
    const std::string sensor = R"(,"DS18B20":{"Id":"01144A0CB2AA","Temperature":-3.4},"TempUnit":"C"})";
    const struct {
        const char *zone;
        const char *time;
        bool retained;
        // Empty means the message must be dropped as being ahead of the server's time.
        std::optional<std::time_t> measuredAt;
    } cases[] = {
        {"CET-1", "2024-01-02T04:00:00", false, kThreeOClock},
        {"CET-1", "2024-01-02T04:00:00", true, kThreeOClock},
        {"MSK-3", "2024-01-02T06:00:00", true, kThreeOClock},
        {"EST5", "2024-01-01T22:00:00", true, kThreeOClock},
        // The device in Moscow, the server in Berlin: two hours ahead.
        {"CET-1", "2024-01-02T06:04:05", false, kArrival},
        {"CET-1", "2024-01-02T06:04:05", true, std::nullopt},
    };
    // Each of the first four rows names three o'clock UTC in its own zone: 04:00 in CET-1, 06:00
    // in MSK-3, and 22:00 the evening before in EST5. The last two send 06:04:05, which read in
    // CET-1 is 05:04:05 UTC, two hours past kArrival. So the live message falls back to arrival,
    // and the retained copy is dropped.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.time + (c.retained ? ", retained" : ""));
        // The zone is set per row before reading, because the reader interprets Time in the zone
        // in effect.
        const TimeZoneGuard zone(c.zone);
        MqttPayloadReader::Dropped dropped;
        // A temporary reader suffices, since these rows need no field and no matches.
        const auto reading = MqttPayloadReader({}, {}).Read(R"({"Time":")" + std::string(c.time) + '"' + sensor,
                                                            kArrival, c.retained, &dropped);
        ASSERT_EQ(reading.has_value(), c.measuredAt.has_value()) << dropped.Text();
        if (reading)
            EXPECT_EQ(reading->measuredAt, *c.measuredAt);
        else
            EXPECT_NE(dropped.Text().find("ahead of ours"), std::string::npos) << dropped.Text();
    }
}

namespace {

// Reads one payload on a thread with a stack as small as a small board gives a thread, so
// that reading which recurses once per level of nesting crashes here.
std::pair<std::optional<Reading>, MqttPayloadReader::Dropped>
ReadOnSmallStack(const MqttPayloadReader &reader, const std::string &payload, bool retained)
{
    // Carries the inputs into the thread and the results back out; its references stay valid
    // because the thread is joined before this function returns.
    struct Job {
        const MqttPayloadReader &reader;
        const std::string &payload;
        bool retained;
        std::optional<Reading> reading;
        MqttPayloadReader::Dropped dropped;
    } job{reader, payload, retained, {}, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // 512 × 1024 = 524288 bytes.
    pthread_attr_setstacksize(&attributes, 512 * 1024);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void *argument) -> void * {
            auto &j = *static_cast<Job *>(argument);
            j.reading = j.reader.Read(j.payload, kArrival, j.retained, &j.dropped);
            return nullptr;
        },
        &job);
    // The attributes are no longer needed once pthread_create has used them.
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(created, 0);
    // Joins only a thread that was created; if creation failed, the job comes back with no
    // reading, and the expectation above reports the failure.
    if (created == 0)
        pthread_join(thread, nullptr);
    return {job.reading, job.dropped};
}

} // namespace

// A payload within the size limit can nest 32,000 levels deep. Such a payload is refused
// whole, wherever the nesting is, and what is merely bracket characters in a string is
// no nesting.
TEST(MqttPayloadReader, DeepNestingIsRefusedNotRecursedInto)
{
    const TimeZoneGuard zone("UTC0");
    // 64001 bytes: 32000 opening brackets, one digit and 32000 closing brackets.
    const std::string deep = std::string(32000, '[') + "1" + std::string(32000, ']');
    // Each opener is five characters, so 10000 of them plus the digit and 10000 braces make 60001
    // bytes.
    const std::string deepObject = [] {
        std::string text;
        for (int i = 0; i < 10000; ++i)
            text += R"({"a":)";
        return text + "1" + std::string(10000, '}');
    }();
    const MqttPayloadReader all({}, {});
    const MqttPayloadReader picked("/DS18B20-2/Temperature", {});
    const MqttPayloadReader matched({}, {{"id", "1234"}});
    // Each row hides the deep value at a different place the reader looks, or beside a picked
    // field, so every path must check depth before descending.
    const struct {
        const char *what;
        const MqttPayloadReader &reader;
        std::string payload;
        bool retained;
    } refused[] = {
        {"under temperature", all, R"({"temperature":)" + deep + "}", false},
        {"under temperature, retained", all, R"({"temperature":)" + deepObject + "}", true},
        {"under last_seen", all, R"({"temperature":1.5,"last_seen":)" + deep + "}", true},
        {"under Tasmota's Time", all, R"({"Time":)" + deepObject + R"(,"AM2301":{"Temperature":1.0}})", false},
        {"under TempUnit", all, R"({"AM2301":{"Temperature":1.0},"TempUnit":)" + deep + "}", false},
        {"the whole payload", all, deep, false},
        {"beside a picked field", picked, R"({"DS18B20-2":{"Temperature":1.0},"x":)" + deep + "}", false},
        {"under a key to match", matched, R"({"temperature":1.0,"id":)" + deepObject + "}", false},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        // Each row must fit under the size limit, so that depth, not length, is what rejects it.
        ASSERT_LE(c.payload.size(), MqttPayloadReader::kMaxPayloadBytes);
        const auto [reading, dropped] = ReadOnSmallStack(c.reader, c.payload, c.retained);
        EXPECT_FALSE(reading);
        EXPECT_NE(dropped.Text().find("nested deeper than"), std::string::npos) << dropped.Text();
        EXPECT_LT(dropped.Text().size(), 400u) << "the log line quotes only a bounded prefix";
    }

    const std::string brackets(40, '[');
    // Brackets inside strings in three forms. The first is a plain string value. The second is a
    // value starting with an escaped quote, which must not end the string. The third is an escaped
    // backslash, which does end the string, after which the brackets form a key. Each must be read
    // as text, leaving the temperature 1.5 readable.
    for (const std::string &payload : {R"({"temperature":1.5,"note":")" + brackets + R"("})",
                                       R"({"temperature":1.5,"note":"\")" + brackets + R"("})",
                                       R"({"temperature":1.5,"note":"\\",")" + brackets + R"(":1})"}) {
        const auto [reading, dropped] = ReadOnSmallStack(all, payload, false);
        ASSERT_TRUE(reading) << payload << ": " << dropped.Text();
        EXPECT_DOUBLE_EQ(reading->celsius, 1.5);
    }
}
