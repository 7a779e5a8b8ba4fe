#pragma once

#include <string>
#include <string_view>

namespace temperd::htmltext {

// Text made safe inside HTML or SVG content and in double-quoted attribute values.
std::string Escape(std::string_view text);

} // namespace temperd::htmltext
