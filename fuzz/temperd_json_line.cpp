// One JSON line to a reading, as rtl_433 would write it, without and with --match filters.
#include "sources/JsonLinesSource.h"
#include "Reading.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const temperd::JsonLinesSource all("-", {});
    static const temperd::JsonLinesSource matched("-", {{"model", "Acurite-Tower"}, {"id", "1234"}});
    constexpr std::time_t kArrival = 1704164645;
    const std::string_view line(reinterpret_cast<const char *>(data), size);
    for (const temperd::JsonLinesSource *source : {&all, &matched}) {
        temperd::JsonLinesSource::Dropped dropped;
        const auto reading = source->ReadingFromLine(line, kArrival, &dropped);
        if (reading && !temperd::IsPlausibleCelsius(reading->celsius))
            __builtin_trap();
        if (reading && !dropped.kind.empty())
            __builtin_trap();
        // Never younger than the line, nor dated before any set clock.
        if (reading && (reading->measuredAt > kArrival || reading->measuredAt < temperd::kEarliestPlausibleTime))
            __builtin_trap();
    }
    return 0;
}
