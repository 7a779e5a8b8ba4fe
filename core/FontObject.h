#pragma once

#include <cstdint>
#include <string>

// The temperature label's font as the settings describe it. The label owns it; the
// settings dialog edits the same object in place. Size is in points and kept to four
// decimals; Charset is carried through as a number even though Linux fonts have no
// character-set attribute.
struct FontObject {
    std::string Name = "Times New Roman"; // UTF-8
    double Size = 120.0;
    bool Bold = true;
    bool Italic = true;
    bool Underline = false;
    bool Strikethrough = false;
    std::int32_t Charset = 204;
};
