#pragma once

#include "FlatJson.h"

#include <optional>
#include <string>
#include <string_view>

namespace temperd {

// Walks one line of JSON for FlatJson: blanks, single characters and words, strings with
// their escapes decoded to UTF-8, and numbers checked against the JSON grammar.
class JsonCursor {
public:
    explicit JsonCursor(std::string_view text) : text_(text) {}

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

}  // namespace temperd
