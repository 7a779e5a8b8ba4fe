// The contents of the thermometer files temperd reads: a w1_slave file, a hwmon or w1
// temperature in millidegrees, and a value file in degrees.
#include "sources/HwmonSource.h"
#include "Reading.h"
#include "sources/ValueFileSource.h"
#include "sources/W1Source.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    for (const temperd::SourceResult &result : {temperd::W1Source::Parse(text, 0), temperd::HwmonSource::Parse(text, 0),
                                                temperd::ValueFileSource::Parse(text, 0)}) {
        if (result.reading.has_value() == !result.error.empty())
            __builtin_trap(); // either a reading or the reason there is none
        if (result.reading && !temperd::IsPlausibleCelsius(result.reading->celsius))
            __builtin_trap();
    }
    return 0;
}
