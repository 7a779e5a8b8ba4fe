#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// Makes lines like those rtl_433 -F json prints, good and damaged, from a fixed seed, so
// the same few thousand lines come out on every machine: mt19937's sequence is fixed by
// the language, and only its raw output is used (the distributions are not). No expression
// draws twice, since the order of function arguments differs between compilers and
// targets; the draws are in the order of the build that recorded the lines (g++ on x86-64,
// which evaluates arguments right to left).
class Rtl433LineGenerator {
public:
    // What a line carries beyond plain flat JSON in ASCII; the reading of most of these
    // changed on purpose when the reader moved to nlohmann-json.
    enum class Feature {
        None,
        InvalidUtf8,   // refused now, taken before
        LoneSurrogate, // taken now (as U+FFFD), refused before
        TinyNumber,    // a number that underflows, in a field of no interest
        HugeNumber,    // a number beyond a double, in a field of no interest: refused, as before
        RelativeTime,  // "@0.524288s" from rtl_433 -r: the time of arrival now
    };

    struct Line {
        std::string text;
        Feature feature = Feature::None;
        // For a featured line: the same line without what the feature added (and, for a
        // relative time, without a time at all), which must read the same.
        std::string base;
    };

    explicit Rtl433LineGenerator(std::uint32_t seed) : m_random(seed) {}

    Line Next()
    {
        Line line;
        const unsigned pick = Below(100);
        if (pick < 8) {
            line.feature = static_cast<Feature>(1 + Below(5));
            line.base = Plain();
            line.text = Featured(line.feature, line.base);
        } else if (pick < 55) {
            line.text = Plain();
        } else {
            line.text = Damaged(Plain());
        }
        return line;
    }

private:
    unsigned Below(unsigned n) { return static_cast<unsigned>(m_random() % n); }
    template <typename... T> std::string Format(const char *format, T... values)
    {
        char text[128];
        std::snprintf(text, sizeof text, format, values...);
        return text;
    }
    std::string Pick(const std::vector<std::string> &choices)
    {
        return choices[Below(static_cast<unsigned>(choices.size()))];
    }

    std::string Time()
    {
        const unsigned day = 1 + Below(28), hour = Below(24), minute = Below(60), second = Below(60);
        switch (Below(9)) {
        case 0: return Format("\"2024-01-%02u %02u:%02u:%02u\"", day, hour, minute, second);
        case 1: return Format("\"2023-12-%02uT%02u:%02u:%02u.%06u\"", day, hour, minute, second, Below(1000000));
        case 2: return Format("\"2024-01-%02uT%02u:%02u:%02uZ\"", day, hour, minute, second);
        case 3: return Format("\"2024-01-%02uT%02u:%02u:%02u+03:00\"", day, hour, minute, second);
        case 4: return Format("\"%u\"", 1700000000u + Below(5000000));
        case 5: {
            const unsigned tenth = Below(10);
            return Format("%u.%u", 1700000000u + Below(5000000), tenth);
        }
        case 6: return Format("\"2024-%02u-%02u %02u:%02u:%02u\"", Below(15), day, hour, minute, second);
        case 7: return Pick({"\"yesterday\"", "\"\"", "null", "true", "\"2024-01-02 3:04:05\"", "-5"});
        default: return Format("\"2030-01-%02u %02u:%02u:%02u\"", day, hour, minute, second);
        }
    }

    std::string Temperature()
    {
        const int tenths = static_cast<int>(Below(2400)) - 700;
        const char *sign = tenths < 0 ? "-" : "";
        const int magnitude = tenths < 0 ? -tenths : tenths;
        switch (Below(10)) {
        case 0: return Format("\"%s%d.%d\"", sign, magnitude / 10, magnitude % 10);
        case 1: return Format("%s%d.%de1", sign, magnitude / 100, magnitude % 100);
        case 2: return Pick({"\"warm\"", "true", "null", "400", "-273.15", "1e999", "\"\""});
        case 3: return Format("%s%d", sign, magnitude / 10);
        default: return Format("%s%d.%d", sign, magnitude / 10, magnitude % 10);
        }
    }

    std::string Plain()
    {
        std::vector<std::string> fields;
        if (Below(4) != 0)
            fields.push_back("\"time\" : " + Time());
        fields.push_back("\"model\" : \"" + Pick({"Acurite-Tower", "LaCrosse-TX141", "Nexus-TH", "Fineoffset-WH2"})
                         + "\"");
        fields.push_back(Below(3) == 0 ? Format("\"id\" : \"%u\"", 1233 + Below(3))
                                       : Format("\"id\" : %u", 1233 + Below(3)));
        if (Below(2) == 0)
            fields.push_back(Below(2) == 0 ? Format("\"channel\" : %u", 1 + Below(3)) : "\"channel\" : \"A\"");
        fields.push_back(Format("\"battery_ok\" : %u", Below(2)));
        const char *temperatureKeys[] = {"temperature_C", "temperature_F", "temperature"};
        const unsigned temperatures = Below(4);
        for (unsigned i = 0; i < temperatures; ++i) {
            const std::string value = Temperature();
            fields.push_back(std::string("\"") + temperatureKeys[Below(3)] + "\" : " + value);
        }
        if (Below(2) == 0)
            fields.push_back(Format("\"humidity\" : %u", Below(101)));
        if (Below(3) == 0) {
            const unsigned tenth = Below(10);
            fields.push_back(Format("\"rain_mm\" : %u.%u", Below(500), tenth));
        }
        fields.push_back(Pick({"\"mic\" : \"CRC\"", "\"mic\" : \"CHECKSUM\"", "\"ok\" : false", "\"x\" : null"}));
        // Shuffle a little, as different decoders order their fields differently.
        for (std::size_t i = fields.size(); i > 1; --i)
            std::swap(fields[i - 1], fields[Below(static_cast<unsigned>(i))]);
        std::string text = "{";
        for (std::size_t i = 0; i < fields.size(); ++i)
            text += (i ? ", " : "") + fields[i];
        return text + "}";
    }

    std::string Damaged(std::string text)
    {
        switch (Below(12)) {
        case 0: return text.substr(0, Below(static_cast<unsigned>(text.size())));
        case 1: return text.erase(Below(static_cast<unsigned>(text.size())), 1);
        case 2: {
            const char inserted = "{}[]\",:0 -e.\\tn"[Below(16)];
            return text.insert(Below(static_cast<unsigned>(text.size())), 1, inserted);
        }
        case 3: return text.insert(1, "\"model\" : \"dup\", ");
        case 4: return text.insert(1, "\"nested\" : {\"a\" : 1}, ");
        case 5: return text.insert(1, "\"rows\" : [1, 2], ");
        case 6: return text + Pick({" trailing", "}", "{}", ",", "\r", " \t"});
        case 7:
            return text.insert(1, Pick({"\"a\" : 01, ", "\"a\" : 1., ", "\"a\" : .5, ", "\"a\" : +1, ", "\"a\" : 1e, ",
                                        "\"a\" : NaN, ", "\"a\" : tru, ", "\"a\" : \"\\x\", ", "\"a\" : \"\\u12\", ",
                                        "\"a\" : \"tab\there\", ", "a : 1, ", "\"a\" 1, "}));
        case 8: return "[" + text + "]";
        case 9: return text.insert(1, "\"note\" : \"\\u00b0 \\\" \\\\ \\/ \\ud83c\\udf21 \\n\", ");
        case 10: return text.insert(1, "\"note\" : \"\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0\", ");
        default: {
            const auto colon = text.find(" : ");
            return colon == std::string::npos ? text : text.replace(colon, 3, Pick({":", " :", ": ", "\t:\t"}));
        }
        }
    }

    std::string Featured(Feature feature, std::string &base)
    {
        std::string text = base;
        switch (feature) {
        case Feature::InvalidUtf8:
            return text.insert(
                1, Pick({"\"note\" : \"\xff\", ", "\"note\" : \"\xc3\x28\", ", "\"note\" : \"\xed\xa0\x80\", ",
                         "\"note\" : \"\xe2\x82\", ", "\"note\" : \"\xc0\xaf\", "}));
        case Feature::LoneSurrogate:
            return text.insert(1, Pick({"\"note\" : \"\\ud800\", ", "\"note\" : \"\\udc00x\", ",
                                        "\"note\" : \"a\\ud83cb\", ", "\"note\" : \"\\ud83c\\u0041\", "}));
        case Feature::TinyNumber:
            return text.insert(1, Pick({"\"rain_rate_mm_h\" : 1e-400, ", "\"wind_avg_m_s\" : -2.5e-330, "}));
        case Feature::HugeNumber:
            return text.insert(1, Pick({"\"rain_rate_mm_h\" : 1e400, ", "\"wind_avg_m_s\" : -2.5e330, "}));
        case Feature::RelativeTime: {
            const auto time = text.find("\"time\" : ");
            const unsigned micros = Below(1000000);
            const std::string relative = Format("\"@%u.%06us\"", Below(100), micros);
            if (time == std::string::npos)
                return text.insert(1, "\"time\" : " + relative + ", ");
            auto end = text.find_first_of(",}", time);
            base.erase(time, end - time + (text[end] == ',' ? 2 : 0));
            if (text[end] == '}' && time >= 3)
                base.erase(time - 2, 2); // the last field: its comma goes with it
            return text.replace(time, end - time, "\"time\" : " + relative);
        }
        case Feature::None: break;
        }
        return text;
    }

    std::mt19937 m_random;
};
