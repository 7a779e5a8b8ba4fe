// The status page's own reading of a request: the hours=N of the history pages, taken
// from any text, must be refused or be within the days kept; any Accept-Language header
// chooses a language.
#include "http/HoursQuery.h"
#include "http/PageLanguage.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    for (const int most : {24, 720, 87840}) {
        const auto result = temperd::hoursquery::Parse(text, most);
        if (result.hours ? (*result.hours < 1 || *result.hours > most || !result.error.empty()) : result.error.empty())
            __builtin_trap();
    }
    temperd::ChoosePageLanguage(text);
    return 0;
}
