#include "sources/JsonLinesSource.h"
#include "Rtl433LineGenerator.h"
#include "TimeZoneGuard.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace temperd;

namespace {

constexpr std::time_t kArrival = 1704164645;
using Feature = Rtl433LineGenerator::Feature;

std::string Outcome(const std::optional<Reading> &reading)
{
    if (!reading)
        return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.17g@%lld", reading->celsius, static_cast<long long>(reading->measuredAt));
    return text;
}

// The recorded reader took a time before 2000 as the moment of measurement; now such a
// line is as fresh as its arrival.
std::string ArrivalForTimesBefore2000(const std::string &outcome)
{
    const auto at = outcome.find('@');
    if (at == std::string::npos || std::stoll(outcome.substr(at + 1)) >= kEarliestPlausibleTime)
        return outcome;
    return outcome.substr(0, at + 1) + std::to_string(kArrival);
}

std::uint32_t Fnv1a(const std::string &text)
{
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

} // namespace

// The same few thousand generated lines read by nlohmann-json and, as recorded before
// the move, by the reader of our own: plain lines, good and damaged, must read exactly as
// before (but for times before 2000, now none of their own); lines with one of the
// features read as they now should.
TEST(JsonLinesDifferential, GeneratedLinesReadAsBeforeSaveTheMendedFaults)
{
    const TimeZoneGuard zone("UTC0");
    std::ifstream recorded(TEMPERD_TEST_DATA "/rtl433_lines_before_nlohmann.txt");
    ASSERT_TRUE(recorded) << "missing recorded readings";
    const JsonLinesSource all("-", {});
    const JsonLinesSource matched("-", {{"model", "Acurite-Tower"}, {"id", "1234"}});
    Rtl433LineGenerator generator(20240102);
    std::map<Feature, int> taken;
    int lines = 0, plainTaken = 0, mended = 0, redated = 0;
    std::string row;
    while (std::getline(recorded, row)) {
        if (row.starts_with("#"))
            continue;
        const Rtl433LineGenerator::Line line = generator.Next();
        char hash[16], before[64], beforeMatched[64];
        ASSERT_EQ(std::sscanf(row.c_str(), "%15s %63s %63s", hash, before, beforeMatched), 3) << row;
        char lineHash[16];
        std::snprintf(lineHash, sizeof lineHash, "%08x", Fnv1a(line.text));
        ASSERT_STREQ(hash, lineHash) << "the generator no longer makes the recorded lines, at line " << lines;
        ++lines;

        const std::string now = Outcome(all.ReadingFromLine(line.text, kArrival));
        const std::string nowMatched = Outcome(matched.ReadingFromLine(line.text, kArrival));
        switch (line.feature) {
        case Feature::None:
            EXPECT_EQ(now, ArrivalForTimesBefore2000(before)) << line.text;
            EXPECT_EQ(nowMatched, ArrivalForTimesBefore2000(beforeMatched)) << line.text;
            plainTaken += now != "-";
            redated += now != before;
            break;
        case Feature::HugeNumber: EXPECT_STREQ(before, "-") << line.text; [[fallthrough]];
        case Feature::InvalidUtf8:
            EXPECT_EQ(now, "-") << line.text;
            EXPECT_EQ(nowMatched, "-") << line.text;
            mended += std::string(before) != "-";
            break;
        case Feature::LoneSurrogate:
        case Feature::TinyNumber:
        case Feature::RelativeTime:
            // As the line without the feature, whose relative time is the arrival; the old
            // reader dropped every one of these.
            EXPECT_EQ(now, Outcome(all.ReadingFromLine(line.base, kArrival))) << line.text;
            EXPECT_EQ(nowMatched, Outcome(matched.ReadingFromLine(line.base, kArrival))) << line.text;
            EXPECT_STREQ(before, "-") << line.text;
            mended += now != "-";
            break;
        }
        taken[line.feature] += now != "-";
    }
    EXPECT_GE(lines, 4000);
    // The lines must exercise both outcomes, or the comparison proves little.
    EXPECT_GT(plainTaken, 500);
    EXPECT_GT(mended, 50);
    EXPECT_GT(redated, 0);
    for (const Feature feature : {Feature::LoneSurrogate, Feature::TinyNumber, Feature::RelativeTime})
        EXPECT_GT(taken[feature], 5) << static_cast<int>(feature);
}
