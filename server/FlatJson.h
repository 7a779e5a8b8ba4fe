#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace temperd {

// One flat JSON object, as rtl_433 -F json and MQTT bridges print per line: keys mapping
// to strings, numbers, true, false or null. The parser is strict (the full JSON grammar
// for those values, no duplicate keys, nothing after the closing brace) and refuses
// nested objects and arrays, so a damaged or foreign line is dropped whole rather than
// half-read.
class FlatJson {
public:
    enum class Kind { String, Number, Bool, Null };

    struct Value {
        Kind kind = Kind::Null;
        // The decoded string, the number exactly as written, "true"/"false" or "null":
        // what --match compares against.
        std::string text;
        double number = 0.0;
    };

    static std::optional<FlatJson> Parse(std::string_view line);

    const Value *Find(const std::string &key) const;

private:
    FlatJson() = default;

    std::map<std::string, Value, std::less<>> members_;
};

}  // namespace temperd
