#include "ServerOptions.h"

#include <gtest/gtest.h>

using namespace temperd;

TEST(ServerOptions, Defaults)
{
    const ParsedOptions parsed = ParseServerOptions({"--source", "sim"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.listenAddress, "0.0.0.0");
    EXPECT_EQ(parsed.options.port, 25002);
    EXPECT_EQ(parsed.options.interval, std::chrono::seconds(10));
    EXPECT_EQ(parsed.options.rate, 20u);
}

TEST(ServerOptions, EveryOptionInBothForms)
{
    const ParsedOptions parsed =
        ParseServerOptions({"--listen=127.0.0.1", "--port", "25003", "--source=json:-", "--interval", "30", "--rate=0",
                            "--match", "model=Acurite-Tower", "--match=id=12=3"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.listenAddress, "127.0.0.1");
    EXPECT_EQ(parsed.options.port, 25003);
    EXPECT_EQ(parsed.options.source, "json:-");
    EXPECT_EQ(parsed.options.interval, std::chrono::seconds(30));
    EXPECT_EQ(parsed.options.rate, 0u);
    ASSERT_EQ(parsed.options.matches.size(), 2u);
    EXPECT_EQ(parsed.options.matches[1].key, "id");
    EXPECT_EQ(parsed.options.matches[1].value, "12=3");
}

TEST(ServerOptions, BadCommandLines)
{
    const struct {
        std::vector<std::string> arguments;
        const char *says;
    } cases[] = {
        {{}, "--source is required"},
        {{"--source", "sim", "--port", "0"}, "--port"},
        {{"--source", "sim", "--port", "65536"}, "--port"},
        {{"--source", "sim", "--port", "25002x"}, "--port"},
        {{"--source", "sim", "--listen", "localhost"}, "--listen"},
        {{"--source", "sim", "--listen", "::1"}, "--listen"},
        {{"--source", "sim", "--interval", "0"}, "--interval"},
        {{"--source", "sim", "--interval", "1.5"}, "--interval"},
        {{"--source", "sim", "--rate", "-1"}, "--rate"},
        {{"--source", "sim", "--rate"}, "--rate needs a value"},
        {{"--source", "thermometer"}, "unknown source"},
        {{"--source", "sim:x"}, "sim takes no argument"},
        {{"--source", "w1:"}, "needs a path"},
        {{"--source", "exec:  "}, "needs a command"},
        {{"--source", "sim", "--match", "model=x"}, "only applies to a json"},
        {{"--source", "json:-", "--match", "=x"}, "KEY=VALUE"},
        {{"--source", "sim", "--verbose"}, "unknown option '--verbose'"},
        {{"--source", "sim", "--verbose=2"}, "unknown option '--verbose'"},
        {{"--source", "sim", "-x"}, "unknown option '-x'"},
        {{"--source=json:-", "--match"}, "--match needs a value"},
        {{"--source", "sim", "stray"}, "unexpected argument"},
    };
    for (const auto &c : cases) {
        const ParsedOptions parsed = ParseServerOptions(c.arguments);
        EXPECT_NE(parsed.error.find(c.says), std::string::npos)
            << testing::PrintToString(c.arguments) << " gave: " << parsed.error;
    }
}

TEST(ServerOptions, HelpAndVersionAnywhereAndAbbreviations)
{
    EXPECT_TRUE(ParseServerOptions({"--source", "sim", "--help"}).showHelp);
    EXPECT_TRUE(ParseServerOptions({"-h", "--bogus"}).showHelp);
    EXPECT_TRUE(ParseServerOptions({"--port", "1", "--version"}).showVersion);
    EXPECT_TRUE(ParseServerOptions({"--vers"}).showVersion);
    const ParsedOptions parsed = ParseServerOptions({"--sour", "sim", "--int=5"});
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.interval, std::chrono::seconds(5));
    // The last of an option given twice counts, as with other daemons.
    EXPECT_EQ(ParseServerOptions({"--source", "sim", "--port", "1", "--port", "2"}).options.port, 2);
    const std::string usage = UsageText();
    EXPECT_TRUE(usage.starts_with("Usage: temperd --source SOURCE")) << usage;
    EXPECT_NE(usage.find("  --match KEY=VALUE    json: use only lines"), std::string::npos) << usage;
}
