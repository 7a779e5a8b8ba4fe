#include "ErrorTexts.h"

#include "SocketErrors.h"

#include <algorithm>
#include <iterator>

namespace modSocketDriver {

namespace {

struct Row {
    int32_t number;
    const char *text;
};

// Sorted by number so that a look-up is a binary search.
constexpr Row kTexts[] = {
#define NIVALIS_SOCKET_ERROR_ROW(number, constant, name, text) {number, text},
    NIVALIS_SOCKET_ERRORS(NIVALIS_SOCKET_ERROR_ROW)
#undef NIVALIS_SOCKET_ERROR_ROW
};

static_assert(std::is_sorted(std::begin(kTexts), std::end(kTexts),
                             [](const Row &a, const Row &b) { return a.number < b.number; }));

} // namespace

std::string GetErrorDescription(int32_t number)
{
    const auto it = std::lower_bound(std::begin(kTexts), std::end(kTexts), number,
                                     [](const Row &row, int32_t n) { return row.number < n; });
    if (it != std::end(kTexts) && it->number == number)
        return it->text;
    return "Unknown error.";
}

} // namespace modSocketDriver
