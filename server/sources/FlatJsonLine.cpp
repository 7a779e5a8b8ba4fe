#include "FlatJsonLine.h"

#include <nlohmann/json.hpp>

namespace temperd {

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The value of the \uXXXX escape at text[at], or -1 when there is none.
long EscapeAt(std::string_view text, std::size_t at)
{
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    long code = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        if (!IsHex(text[i]))
            return -1;
        code = code * 16 + (text[i] <= '9' ? text[i] - '0' : (text[i] | 0x20) - 'a' + 10);
    }
    return code;
}

// JSON's grammar allows a \u escape of half a surrogate pair on its own, and strict
// readers take it (as U+FFFD when they decode to UTF-8); nlohmann-json refuses the whole
// text. Such escapes in a field nobody uses must not cost the line its temperature, so
// they become \ufffd before the text is read. Everything else is left to the reader.
std::string ReplaceLoneSurrogates(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inString || c != '\\') {
            if (c == '"')
                inString = !inString;
            out += c;
            continue;
        }
        const long code = EscapeAt(text, i);
        if (code < 0xD800 || code > 0xDFFF) {
            // Any other escape, of which only the next character matters here.
            out += c;
            if (i + 1 < text.size())
                out += text[++i];
            continue;
        }
        const long next = EscapeAt(text, i + 6);
        if (code < 0xDC00 && next >= 0xDC00 && next <= 0xDFFF) {
            out.append(text.substr(i, 12));
            i += 11;
        } else {
            out += "\\ufffd";
            i += 5;
        }
    }
    return out;
}

} // namespace

// Collects the members of one flat object from nlohmann-json's events. The SAX interface
// hands over a floating-point number's text as written, and lets a duplicate key or a
// nested value stop the reading at once.
class FlatJsonLineReader : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return Add(FlatJsonLine::Kind::Null, "null", 0.0); }
    bool boolean(bool value) override { return Add(FlatJsonLine::Kind::Bool, value ? "true" : "false", value); }
    bool number_integer(number_integer_t value) override
    {
        return Add(FlatJsonLine::Kind::Number, std::to_string(value), static_cast<double>(value));
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        return Add(FlatJsonLine::Kind::Number, std::to_string(value), static_cast<double>(value));
    }
    bool number_float(number_float_t value, const string_t &text) override
    {
        return Add(FlatJsonLine::Kind::Number, text, value);
    }
    bool string(string_t &value) override { return Add(FlatJsonLine::Kind::String, std::move(value), 0.0); }
    bool binary(binary_t &) override { return Fail("binary data"); }
    bool start_object(std::size_t) override
    {
        if (m_depth++ == 0)
            return true;
        return Fail("a nested object in \"" + m_key + "\"");
    }
    bool key(string_t &name) override
    {
        if (m_line.m_members.contains(name))
            return Fail("the key \"" + name + "\" twice");
        m_key = std::move(name);
        return true;
    }
    bool end_object() override
    {
        --m_depth;
        return true;
    }
    bool start_array(std::size_t) override
    {
        return Fail(m_depth == 0 ? std::string("not a JSON object") : "an array in \"" + m_key + "\"");
    }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error) override
    {
        // The library's message, without its "[json.exception.parse_error.101] parse
        // error at line 1, column 18: " prefix: the line is one line, and short.
        std::string what = error.what();
        if (const auto end = what.find("] "); what.starts_with("[json.exception.") && end != std::string::npos)
            what.erase(0, end + 2);
        if (const auto end = what.find(": "); what.starts_with("parse error at ") && end != std::string::npos)
            what.erase(0, end + 2);
        return Fail("not JSON: " + what);
    }

    FlatJsonLine m_line;
    std::string m_error;

private:
    bool Add(FlatJsonLine::Kind kind, std::string text, double number)
    {
        if (m_depth == 0)
            return Fail("not a JSON object");
        m_line.m_members.emplace(m_key, FlatJsonLine::Value{kind, std::move(text), number});
        return true;
    }
    bool Fail(std::string why)
    {
        if (m_error.empty())
            m_error = std::move(why);
        return false;
    }

    int m_depth = 0;
    std::string m_key;
};

std::optional<FlatJsonLine> FlatJsonLine::Parse(std::string_view text, std::string &error)
{
    FlatJsonLineReader reader;
    const bool read = text.find("\\u") == std::string_view::npos
                          ? nlohmann::json::sax_parse(text, &reader)
                          : nlohmann::json::sax_parse(ReplaceLoneSurrogates(text), &reader);
    if (!read) {
        error = reader.m_error.empty() ? std::string("not JSON") : reader.m_error;
        return std::nullopt;
    }
    return std::move(reader.m_line);
}

const FlatJsonLine::Value *FlatJsonLine::Find(std::string_view key) const
{
    const auto found = m_members.find(key);
    return found == m_members.end() ? nullptr : &found->second;
}

} // namespace temperd
