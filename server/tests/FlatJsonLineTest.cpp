#include "sources/FlatJsonLine.h"

#include <gtest/gtest.h>

using temperd::FlatJsonLine;

namespace {

std::optional<FlatJsonLine> Parse(std::string_view text)
{
    std::string error;
    auto line = FlatJsonLine::Parse(text, error);
    EXPECT_EQ(line.has_value(), error.empty()) << text << ": " << error;
    return line;
}

} // namespace

TEST(FlatJsonLine, ReadsAnRtl433Line)
{
    const auto line = Parse(
        R"({"time" : "2024-01-02 03:04:05", "model" : "Acurite-Tower", "id" : 1234, "channel" : "A",)"
        R"( "battery_ok" : 1, "temperature_C" : -12.5, "humidity" : 55, "mic" : "CHECKSUM", "ok" : true, "x" : null})");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Find("model")->text, "Acurite-Tower");
    EXPECT_EQ(line->Find("id")->kind, FlatJsonLine::Kind::Number);
    EXPECT_EQ(line->Find("id")->text, "1234");
    EXPECT_DOUBLE_EQ(line->Find("temperature_C")->number, -12.5);
    EXPECT_EQ(line->Find("ok")->kind, FlatJsonLine::Kind::Bool);
    EXPECT_EQ(line->Find("x")->kind, FlatJsonLine::Kind::Null);
    EXPECT_EQ(line->Find("missing"), nullptr);
}

TEST(FlatJsonLine, DecodesStringEscapes)
{
    const auto line = Parse(R"({"a":"q\"b\\s\/n\n\u00b0\ud83c\udf21"})");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Find("a")->text, "q\"b\\s/n\n\xc2\xb0\xf0\x9f\x8c\xa1");
}

TEST(FlatJsonLine, KeepsNumbersAsWrittenForMatching)
{
    const auto line = Parse(R"({"id":0, "f":-1.50e+2})");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Find("id")->text, "0");
    EXPECT_EQ(line->Find("f")->text, "-1.50e+2");
    EXPECT_DOUBLE_EQ(line->Find("f")->number, -150.0);
    EXPECT_TRUE(Parse("{}"));
    EXPECT_TRUE(Parse("  {\"a\":1}\r"));
}

TEST(FlatJsonLine, RefusesBadLines)
{
    const char *bad[] = {
        "",
        "not json",
        "{",
        "{\"a\":1",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{a:1}",
        "{\"a\":1} trailing",
        "{\"a\":1}{\"b\":2}",
        "{\"a\":{\"b\":1}}",
        "{\"a\":[1,2]}",
        "{\"a\":1,\"a\":2}",
        "{\"a\":01}",
        "{\"a\":1.}",
        "{\"a\":.5}",
        "{\"a\":+1}",
        "{\"a\":1e}",
        "{\"a\":NaN}",
        "{\"a\":tru}",
        "{\"a\":\"unterminated}",
        "{\"a\":\"tab\there\"}",
        "{\"a\":\"\\x\"}",
        "{\"a\":\"\\u12\"}",
        "{\"a\":1e999}",
        "{\"a\":\"\xff\"}",
        "{\"a\":\"\xc3\x28\"}",
        "{\"a\":\"\xed\xa0\x80\"}", // a surrogate written out in UTF-8
        "{\"a\":\"\xc0\xaf\"}",     // an overlong form of "/"
        "{\"a\":\"\xe2\x82\"}",     // cut short
        "[1]",
    };
    for (const char *line : bad)
        EXPECT_FALSE(Parse(line)) << line;
}

TEST(FlatJsonLine, TakesWhatStrictReadersTake)
{
    const struct {
        const char *text;
        const char *a; // the value of "a" as read
    } cases[] = {
        // Half a surrogate pair on its own is allowed by JSON's grammar; it reads as U+FFFD.
        {R"({"a":"\udc00"})", "\xef\xbf\xbd"},
        {R"({"a":"\ud800x"})", "\xef\xbf\xbdx"},
        {R"({"a":"\ud83c\u0041"})", "\xef\xbf\xbd"
                                    "A"},
        {R"({"a":"\\ud800"})", "\\ud800"}, // an escaped backslash, no escape at all
        {"{\"a\":\"\xd0\x9c\"}", "\xd0\x9c"},
        // A number too small for a double keeps its text; its value is zero.
        {R"({"a":1e-400})", "1e-400"},
        {R"({"a":123456789012345678901234})", "123456789012345678901234"},
    };
    for (const auto &c : cases) {
        const auto line = Parse(c.text);
        ASSERT_TRUE(line) << c.text;
        EXPECT_EQ(line->Find("a")->text, c.a) << c.text;
    }
    EXPECT_EQ(Parse(R"({"a":1e-400})")->Find("a")->number, 0.0);
}

TEST(FlatJsonLine, SaysWhyALineIsRefused)
{
    const struct {
        const char *text;
        const char *says;
    } cases[] = {
        {R"({"a":1,"a":2})", "the key \"a\" twice"},
        {R"({"a":{"b":1}})", "a nested object in \"a\""},
        {R"({"a":[1]})", "an array in \"a\""},
        {"[1]", "not a JSON object"},
        {"7", "not a JSON object"},
        {"{\"a\":tru}", "not JSON: "},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(FlatJsonLine::Parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
        EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
    }
}
