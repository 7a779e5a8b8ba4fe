#pragma once

#include <cstddef>
#include <string_view>

namespace temperd::requesthead {

// How far the bytes a client has sent so far go towards a request's header.
struct Scan {
    enum class State { Incomplete, Complete, TooLarge };
    State state = State::Incomplete;
    // Complete: the header's length, up to and with its blank line; the rest is what follows.
    std::size_t length = 0;
    // Complete: a GET or HEAD, which carries no body, so the connection may take another
    // request once this one is answered.
    bool mayKeepAlive = false;
};

// The header ends where the HTTP library stops reading it: at the first line that is a
// bare CRLF after the request line. Bytes from `from` on are new since the last look
// (the search starts just before them, so a blank line split between two reads is found);
// a header that has not ended within `most` bytes is too large.
Scan Find(std::string_view bytes, std::size_t most, std::size_t from = 0);

} // namespace temperd::requesthead
