#include "FlatJson.h"

#include <charconv>
#include <cmath>

namespace temperd {

namespace {

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    void SkipBlanks()
    {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' || text_[pos_] == '\n'))
            ++pos_;
    }
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    bool Take(char c)
    {
        if (Peek() != c || AtEnd())
            return false;
        ++pos_;
        return true;
    }
    bool TakeWord(std::string_view word)
    {
        if (text_.substr(pos_, word.size()) != word)
            return false;
        pos_ += word.size();
        return true;
    }
    std::optional<std::string> String();
    std::optional<FlatJson::Value> Number();

private:
    std::optional<unsigned> Hex4();
    static void AppendUtf8(std::string &out, unsigned code);

    std::string_view text_;
    std::size_t pos_ = 0;
};

std::optional<unsigned> Cursor::Hex4()
{
    if (pos_ + 4 > text_.size())
        return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, value, 16);
    if (error != std::errc() || end != text_.data() + pos_ + 4)
        return std::nullopt;
    pos_ += 4;
    return value;
}

void Cursor::AppendUtf8(std::string &out, unsigned code)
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

std::optional<std::string> Cursor::String()
{
    if (!Take('"'))
        return std::nullopt;
    std::string out;
    while (!AtEnd()) {
        const char c = text_[pos_++];
        if (c == '"')
            return out;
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
                return std::nullopt;
            }
            AppendUtf8(out, *code);
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<FlatJson::Value> Cursor::Number()
{
    const std::size_t start = pos_;
    const auto digit = [this] { return Peek() >= '0' && Peek() <= '9'; };
    Take('-');
    if (Take('0')) {
        if (digit())
            return std::nullopt;  // no leading zeros in JSON
    } else {
        if (!digit())
            return std::nullopt;
        while (digit())
            ++pos_;
    }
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
    value.text = std::string(text_.substr(start, pos_ - start));
    const auto [end, error] =
        std::from_chars(value.text.data(), value.text.data() + value.text.size(), value.number);
    if (error != std::errc() || end != value.text.data() + value.text.size() || !std::isfinite(value.number))
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<FlatJson> FlatJson::Parse(std::string_view line)
{
    Cursor cursor(line);
    FlatJson object;
    cursor.SkipBlanks();
    if (!cursor.Take('{'))
        return std::nullopt;
    cursor.SkipBlanks();
    if (!cursor.Take('}')) {
        for (;;) {
            cursor.SkipBlanks();
            auto key = cursor.String();
            if (!key)
                return std::nullopt;
            cursor.SkipBlanks();
            if (!cursor.Take(':'))
                return std::nullopt;
            cursor.SkipBlanks();
            Value value;
            if (cursor.Peek() == '"') {
                auto text = cursor.String();
                if (!text)
                    return std::nullopt;
                value.kind = Kind::String;
                value.text = std::move(*text);
            } else if (cursor.TakeWord("true")) {
                value.kind = Kind::Bool;
                value.text = "true";
            } else if (cursor.TakeWord("false")) {
                value.kind = Kind::Bool;
                value.text = "false";
            } else if (cursor.TakeWord("null")) {
                value.text = "null";
            } else {
                auto number = cursor.Number();
                if (!number)
                    return std::nullopt;
                value = std::move(*number);
            }
            if (!object.members_.emplace(std::move(*key), std::move(value)).second)
                return std::nullopt;  // a duplicate key leaves the line ambiguous
            cursor.SkipBlanks();
            if (cursor.Take('}'))
                break;
            if (!cursor.Take(','))
                return std::nullopt;
        }
    }
    cursor.SkipBlanks();
    if (!cursor.AtEnd())
        return std::nullopt;
    return object;
}

const FlatJson::Value *FlatJson::Find(const std::string &key) const
{
    const auto found = members_.find(key);
    return found == members_.end() ? nullptr : &found->second;
}

}  // namespace temperd
