#include "Utf8Text.h"

#include <algorithm>

namespace utf8text {

char32_t Decode(std::string_view text, std::size_t &length)
{
    length = 0;
    if (text.empty())
        return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    length = 1;
    if (lead < 0x80)
        return lead;
    std::size_t extra = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
        minimum = 0x10000;
    } else {
        return U'\uFFFD';
    }
    if (text.size() < extra + 1)
        return U'\uFFFD';
    for (std::size_t i = 1; i <= extra; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return U'\uFFFD';
        c = (c << 6) | (byte(i) & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return U'\uFFFD';
    length = extra + 1;
    return c;
}

void Append(std::string &text, char32_t c)
{
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsSpace(char32_t c)
{
    return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x85 || c == 0xA0 || c == 0x1680
           || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool IsDirectionMark(char32_t c) { return c == 0x200E || c == 0x200F || c == 0x061C; }

std::string_view Trimmed(std::string_view text)
{
    std::size_t length = 0;
    while (!text.empty() && IsSpace(Decode(text, length)))
        text.remove_prefix(length);
    // From the end: step back to the start of the last sequence.
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && text.size() - start < 4)
            --start;
        const char32_t c = Decode(text.substr(start), length);
        if (start + length != text.size() || !IsSpace(c))
            break;
        text.remove_suffix(length);
    }
    return text;
}

std::string WithoutDirectionMarks(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t length = 0; !text.empty(); text.remove_prefix(length)) {
        const char32_t c = Decode(text, length);
        if (!IsDirectionMark(c))
            result.append(text.substr(0, length));
    }
    return result;
}

std::string Folded(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t length = 0; !text.empty(); text.remove_prefix(length)) {
        char32_t c = Decode(text, length);
        if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB)
            || (c >= 0x410 && c <= 0x42F))
            c += 0x20;
        else if (c >= 0x400 && c <= 0x40F)
            c += 0x50;
        if (c == 0xFFFD)
            result.append(text.substr(0, length)); // keeps invalid bytes apart from real U+FFFD
        else
            Append(result, c);
    }
    return result;
}

bool StartsWithFolded(std::string_view text, std::string_view prefix)
{
    if (prefix.empty())
        return false;
    // Folding keeps the length of every letter it changes within one script.
    const std::string folded = Folded(text.substr(0, std::min(text.size(), prefix.size())));
    return folded == Folded(prefix);
}

} // namespace utf8text
