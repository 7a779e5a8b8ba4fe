#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace temperd {

// One flat JSON object, as rtl_433 -F json and MQTT bridges print per line: keys mapping
// to strings, numbers, true, false or null. The JSON itself is read by nlohmann-json; on
// top of it the line must be one object without nested objects or arrays and without a
// key given twice, so a damaged or foreign line is dropped whole rather than half-read.
class FlatJsonLine {
public:
    enum class Kind { String, Number, Bool, Null };

    struct Value {
        Kind kind = Kind::Null;
        // The decoded string, the number as written, "true"/"false" or "null": what
        // --match compares against.
        std::string text;
        // A number too small for a double is zero here, whatever field it is in; one too
        // large for it makes the line unreadable, as nlohmann-json has it.
        double number = 0.0;
    };

    // The object on the line; else nothing, and error says why, for the log.
    static std::optional<FlatJsonLine> Parse(std::string_view text, std::string &error);

    const Value *Find(std::string_view key) const;

private:
    friend class FlatJsonLineReader;
    FlatJsonLine() = default;

    std::map<std::string, Value, std::less<>> m_members;
};

} // namespace temperd
