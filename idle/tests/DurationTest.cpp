/*
 * Checks ParseDuration against a table of written durations. Each accepted text must give its
 * number of seconds and an empty error. Each refused text must give no value and an error holding
 * the listed fragment. The cases sit on the edges: 86400 and 1440m pass while one more second or
 * minute is refused, leading zeros pass, and a space, a sign, a decimal point, a capital M or any
 * other unit is refused.
 */
#include "Duration.h"

#include <gtest/gtest.h>

namespace {

using idlewatch::ParseDuration;
using std::chrono::seconds;

struct DurationCase {
    const char *text;
    // Zero can mark a refusal because no accepted text here parses to zero: "0" and "0m" are
    // themselves refused.
    long seconds; // 0: refused
    const char *errorPart;
};

TEST(Duration, ParsesTheWrittenFormsAndRefusesTheRest)
{
    const DurationCase cases[] = {
        {"300", 300, ""},
        {"90s", 90, ""},
        {"5m", 300, ""},
        {"1", 1, ""},
        {"007s", 7, ""},
        {"1440m", 86400, ""},
        {"86400", 86400, ""},
        {"86401", 0, "longer than a day"},
        {"1441m", 0, "longer than a day"},
        {"99999999999999999999999", 0, "longer than a day"},
        {"0", 0, "no time"},
        {"0m", 0, "no time"},
        {"", 0, "not a duration"},
        {"s", 0, "not a duration"},
        {"-5", 0, "not a duration"},
        {" 5", 0, "not a duration"},
        {"5 m", 0, "unknown unit"},
        {"5h", 0, "unknown unit"},
        {"5ms", 0, "unknown unit"},
        {"5M", 0, "unknown unit"},
        {"1.5m", 0, "unknown unit"},
    };
    for (const DurationCase &c : cases) {
        const auto parsed = ParseDuration(c.text);
        if (c.seconds > 0) {
            // The text is quoted in the failure message so that cases such as "" or " 5" stay
            // visible.
            EXPECT_EQ(parsed.value, std::optional<seconds>(c.seconds)) << '"' << c.text << '"';
            EXPECT_EQ(parsed.error, "") << c.text;
        } else {
            EXPECT_FALSE(parsed.value.has_value()) << '"' << c.text << '"';
            // Only a fragment of the error is required, so its wording can grow without breaking
            // the test.
            EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << c.text << ": " << parsed.error;
        }
    }
}

} // namespace
