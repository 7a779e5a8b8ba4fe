/*
 * Parse walks one line with a JsonCursor: an opening brace, then key, colon and value pairs
 * separated by commas up to the closing brace, then nothing but blanks. Any step that fails
 * returns nullopt at once, so no object is ever built from part of a line. Find looks keys up in
 * the map that Parse filled.
 */
#include "FlatJson.h"

#include "JsonCursor.h"

namespace temperd {

std::optional<FlatJson> FlatJson::Parse(std::string_view line)
{
    JsonCursor cursor(line);
    FlatJson object;
    cursor.SkipBlanks();
    if (!cursor.Take('{'))
        return std::nullopt;
    cursor.SkipBlanks();
    // An immediate closing brace, as in "{}" or "{ }", gives an empty object and skips the member
    // loop.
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
            // The first character picks the kind. A brace or bracket falls through to Number,
            // which refuses it, so a nested value fails the whole line.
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
                // The kind stays at its default, Null.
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
    // The pointer stays valid only while this object lives, since it points into members_.
    return found == members_.end() ? nullptr : &found->second;
}

}  // namespace temperd
