#include "JsonCursor.h"

#include <charconv>
#include <cmath>

namespace temperd {

std::optional<unsigned> JsonCursor::Hex4()
{
    if (pos_ + 4 > text_.size())
        return std::nullopt;
    unsigned value = 0;
    // Requiring end exactly four characters ahead refuses input like "12g4". An unsigned
    // from_chars also refuses a sign, so the result is always 0 to 0xFFFF.
    const auto [end, error] = std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, value, 16);
    if (error != std::errc() || end != text_.data() + pos_ + 4)
        return std::nullopt;
    pos_ += 4;
    return value;
}

// For example, 0xE9 is below 0x800 and becomes 0xC3 0xA9. Surrogate pairs top out at 0x10FFFF, so
// four bytes always suffice.
void JsonCursor::AppendUtf8(std::string &out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::optional<std::string> JsonCursor::String()
{
    if (!Take('"'))
        return std::nullopt;
    std::string out;
    while (!AtEnd()) {
        const char c = text_[pos_++];
        if (c == '"')
            return out;
        // JSON forbids raw control characters inside quotes, so a literal tab or newline refuses
        // the string.
        if (static_cast<unsigned char>(c) < 0x20)
            return std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (AtEnd())
            return std::nullopt;
        const char escape = text_[pos_++];
        switch (escape) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            auto code = Hex4();
            if (!code)
                return std::nullopt;
            if (*code >= 0xD800 && *code < 0xDC00) {
                if (!TakeWord("\\u"))
                    return std::nullopt;
                const auto low = Hex4();
                if (!low || *low < 0xDC00 || *low >= 0xE000)
                    return std::nullopt;
                *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
            } else if (*code >= 0xDC00 && *code < 0xE000) {
                // A low surrogate with no high one before it is refused.
                return std::nullopt;
            }
            AppendUtf8(out, *code);
            break;
        }
        default:
            return std::nullopt;
        }
    }
    // Reached when the line ends before the closing quote.
    return std::nullopt;
}

std::optional<FlatJson::Value> JsonCursor::Number()
{
    const std::size_t start = pos_;
    const auto digit = [this] { return Peek() >= '0' && Peek() <= '9'; };
    Take('-');
    // A single zero may not be followed by more digits, so "01" fails while "0.5" passes.
    if (Take('0')) {
        if (digit())
            return std::nullopt;  // no leading zeros in JSON
    } else {
        if (!digit())
            return std::nullopt;
        while (digit())
            ++pos_;
    }
    // A fraction needs at least one digit, so "1." fails; likewise "1e" fails below.
    if (Take('.')) {
        if (!digit())
            return std::nullopt;
        while (digit())
            ++pos_;
    }
    if (Take('e') || Take('E')) {
        if (!Take('+'))
            Take('-');
        if (!digit())
            return std::nullopt;
        while (digit())
            ++pos_;
    }
    FlatJson::Value value;
    value.kind = FlatJson::Kind::Number;
    // The text keeps the number as written, so "1.50" stays "1.50" while number holds 1.5.
    value.text = std::string(text_.substr(start, pos_ - start));
    const auto [end, error] =
        std::from_chars(value.text.data(), value.text.data() + value.text.size(), value.number);
    // The grammar is already checked here. "1e400" overflows a double, from_chars reports an
    // error, and the line is dropped rather than read as infinity.
    if (error != std::errc() || end != value.text.data() + value.text.size() || !std::isfinite(value.number))
        return std::nullopt;
    return value;
}

}  // namespace temperd
