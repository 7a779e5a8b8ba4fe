/*
 * Finds where a request header ends by searching for LF CR LF, and reports its length and whether
 * the request begins with GET or HEAD.
 */
#include "RequestHead.h"

#include <algorithm>

namespace temperd::requesthead {

Scan Find(std::string_view bytes, std::size_t most, std::size_t from)
{
    constexpr std::string_view kEnd = "\n\r\n";
    const std::size_t seen = std::min(from, bytes.size());
    // With from 10 the search starts at 8, so a terminator spread over bytes 8 to 10 is found.
    const std::size_t start = seen >= kEnd.size() - 1 ? seen - (kEnd.size() - 1) : 0;
    const std::size_t end = bytes.find(kEnd, start);
    // A terminator past most counts as not found; only with most bytes in is the header too large,
    // else more may come.
    if (end == std::string_view::npos || end + kEnd.size() > most)
        return {bytes.size() >= most ? Scan::State::TooLarge : Scan::State::Incomplete, 0, false};
    const std::size_t length = end + kEnd.size();
    const std::string_view head = bytes.substr(0, length);
    return {Scan::State::Complete, length, head.starts_with("GET ") || head.starts_with("HEAD ")};
}

} // namespace temperd::requesthead
