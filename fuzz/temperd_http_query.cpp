// The status page's own reading of a request: the hours=N of the history pages, taken
// from any text, must be refused or be within the days kept; any Accept-Language header
// chooses a language; and the end of a header is found where the HTTP library will stop
// reading it, however the bytes came in.
#include "http/HoursQuery.h"
#include "http/PageLanguage.h"
#include "http/RequestHead.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void CheckHeaderEnd(std::string_view bytes, std::size_t most, std::size_t from)
{
    using temperd::requesthead::Find;
    using State = temperd::requesthead::Scan::State;
    const auto whole = Find(bytes, most);
    switch (whole.state) {
    case State::Complete:
        // Ends with the blank line, within the size allowed, and at the first one.
        if (whole.length > bytes.size() || whole.length > most || whole.length < 3
            || bytes.substr(whole.length - 3, 3) != "\n\r\n"
            || bytes.substr(0, whole.length - 1).find("\n\r\n") != std::string_view::npos)
            __builtin_trap();
        break;
    case State::TooLarge:
        if (bytes.size() < most || bytes.substr(0, most).find("\n\r\n") != std::string_view::npos)
            __builtin_trap();
        break;
    case State::Incomplete:
        if (bytes.size() >= most || bytes.find("\n\r\n") != std::string_view::npos)
            __builtin_trap();
        break;
    }
    // A look at only what came after an earlier look that found no end finds the same.
    if (from <= bytes.size() && Find(bytes.substr(0, from), most).state == State::Incomplete) {
        const auto piecewise = Find(bytes, most, from);
        if (piecewise.state != whole.state || piecewise.length != whole.length
            || piecewise.mayKeepAlive != whole.mayKeepAlive)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    for (const int most : {24, 720, 87840}) {
        const auto result = temperd::hoursquery::Parse(text, most);
        if (result.hours ? (*result.hours < 1 || *result.hours > most || !result.error.empty()) : result.error.empty())
            __builtin_trap();
    }
    temperd::ChoosePageLanguage(text);
    const std::size_t from = size > 0 ? data[0] % (size + 1) : 0;
    for (const std::size_t most : {std::size_t{16}, std::size_t{1024}, std::size_t{16 * 1024}})
        CheckHeaderEnd(text, most, from);
    return 0;
}
