#include "FlatJson.h"

#include <gtest/gtest.h>

using temperd::FlatJson;

TEST(FlatJson, ReadsAnRtl433Line)
{
    const auto line = FlatJson::Parse(
        R"({"time" : "2024-01-02 03:04:05", "model" : "Acurite-Tower", "id" : 1234, "channel" : "A",)"
        R"( "battery_ok" : 1, "temperature_C" : -12.5, "humidity" : 55, "mic" : "CHECKSUM", "ok" : true, "x" : null})");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Find("model")->text, "Acurite-Tower");
    EXPECT_EQ(line->Find("id")->kind, FlatJson::Kind::Number);
    EXPECT_EQ(line->Find("id")->text, "1234");
    EXPECT_DOUBLE_EQ(line->Find("temperature_C")->number, -12.5);
    EXPECT_EQ(line->Find("ok")->kind, FlatJson::Kind::Bool);
    EXPECT_EQ(line->Find("x")->kind, FlatJson::Kind::Null);
    EXPECT_EQ(line->Find("missing"), nullptr);
}

TEST(FlatJson, DecodesStringEscapes)
{
    const auto line = FlatJson::Parse(R"({"a":"q\"b\\s\/n\n\u00b0\ud83c\udf21"})");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Find("a")->text, "q\"b\\s/n\n\xc2\xb0\xf0\x9f\x8c\xa1");
}

TEST(FlatJson, KeepsNumbersAsWrittenForMatching)
{
    const auto line = FlatJson::Parse(R"({"id":0, "f":-1.50e+2})");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Find("id")->text, "0");
    EXPECT_EQ(line->Find("f")->text, "-1.50e+2");
    EXPECT_DOUBLE_EQ(line->Find("f")->number, -150.0);
    EXPECT_TRUE(FlatJson::Parse("{}"));
    EXPECT_TRUE(FlatJson::Parse("  {\"a\":1}\r"));
}

TEST(FlatJson, RefusesBadLines)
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
        "{\"a\":1e999}",
        "{\"a\":tru}",
        "{\"a\":\"unterminated}",
        "{\"a\":\"tab\there\"}",
        "{\"a\":\"\\x\"}",
        "{\"a\":\"\\u12\"}",
        "{\"a\":\"\\udc00\"}",
        "{\"a\":\"\\ud800x\"}",
        "[1]",
    };
    for (const char *line : bad)
        EXPECT_FALSE(FlatJson::Parse(line)) << line;
}
