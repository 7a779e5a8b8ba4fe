// One JSON line to a reading, as rtl_433 would write it, without and with --match filters.
#include "JsonLinesSource.h"
#include "Reading.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const temperd::JsonLinesSource all("-", {});
    static const temperd::JsonLinesSource matched("-", {{"model", "Acurite-Tower"}, {"id", "1234"}});
    const std::string_view line(reinterpret_cast<const char *>(data), size);
    for (const temperd::JsonLinesSource *source : {&all, &matched}) {
        temperd::JsonLinesSource::Dropped dropped;
        const auto reading = source->ReadingFromLine(line, 1704164645, &dropped);
        if (reading && !temperd::IsPlausibleCelsius(reading->celsius))
            __builtin_trap();
        if (reading && !dropped.kind.empty())
            __builtin_trap();
    }
    return 0;
}
