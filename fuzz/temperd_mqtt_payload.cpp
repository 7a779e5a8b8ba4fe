// One MQTT message to a reading, in each of the shapes home automation publishes: the first
// byte says whether the broker retained it and whether a --field pointer and --match
// filters are set; the rest is the payload.
#include "sources/MqttPayloadReader.h"
#include "Reading.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const temperd::MqttPayloadReader readers[] = {
        {{}, {}},
        {"/DS18B20-2/Temperature", {}},
        {{}, {{"model", "Acurite-Tower"}, {"id", "1234"}}},
        {"/temperature_2_C", {{"id", "1234"}}},
    };
    constexpr std::time_t kArrival = 1704164645;
    const bool retained = (data[0] & 1) != 0;
    const temperd::MqttPayloadReader &reader = readers[(data[0] >> 1) % 4];
    const std::string_view payload(reinterpret_cast<const char *>(data + 1), size - 1);
    temperd::MqttPayloadReader::Dropped dropped;
    const auto reading = reader.Read(payload, kArrival, retained, &dropped);
    if (reading && !temperd::IsPlausibleCelsius(reading->celsius))
        __builtin_trap();
    if (reading && !dropped.kind.empty())
        __builtin_trap();
    // A reading is never younger than the message that brought it, nor dated before any
    // set clock.
    if (reading && (reading->measuredAt > kArrival || reading->measuredAt < temperd::kEarliestPlausibleTime))
        __builtin_trap();
    return 0;
}
