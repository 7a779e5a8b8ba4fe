#include "sources/MqttAddress.h"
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
    EXPECT_EQ(parsed.options.keepDays, 30);
    EXPECT_EQ(parsed.options.stateDirectory, "");
    EXPECT_EQ(parsed.options.httpAddress, "") << "no page unless asked";
}

TEST(ServerOptions, HistoryAndPage)
{
    const ParsedOptions parsed =
        ParseServerOptions({"--source", "sim", "--state-dir", "/srv/t", "--keep-days=365", "--http", "0.0.0.0:8080"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.stateDirectory, "/srv/t");
    EXPECT_EQ(parsed.options.keepDays, 365);
    EXPECT_EQ(parsed.options.httpAddress, "0.0.0.0");
    EXPECT_EQ(parsed.options.httpPort, 8080);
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
        {{"--source", "sim", "--keep-days", "0"}, "--keep-days"},
        {{"--source", "sim", "--keep-days", "99999999999999999999"}, "--keep-days"},
        {{"--source", "sim", "--state-dir="}, "--state-dir needs a folder"},
        {{"--source", "sim", "--http", "8080"}, "--http wants"},
        {{"--source", "sim", "--http", "localhost:8080"}, "--http wants"},
        {{"--source", "sim", "--http", "127.0.0.1:"}, "--http wants"},
        {{"--source", "sim", "--http", "127.0.0.1:70000"}, "--http wants"},
        {{"--source", "mqtt://broker"}, "no topic"},
        {{"--source", "mqtt://broker/"}, "no topic"},
        {{"--source", "mqtt:///topic"}, "no broker host"},
        {{"--source", "mqtt://broker:0/t"}, "port must be a number from 1 to 65535"},
        {{"--source", "mqtt://broker:1883x/t"}, "port must be"},
        {{"--source", "mqtt://[::1/t"}, "closing ']'"},
        {{"--source", "mqtt://user:secret@broker/t"}, "put it in a file named by --mqtt-password-file"},
        {{"--source", "mqtt://@broker/t"}, "no user name"},
        {{"--source", "mqtt://broker/a/#/b"}, "not a topic one can subscribe to"},
        {{"--source", "mqtt://broker/a+/b"}, "not a topic one can subscribe to"},
        {{"--source", "mqtt://broker/a%2"}, "bad %XX escape"},
        {{"--source", "mqtt://broker/a%00b"}, "bad %XX escape"},
        {{"--source", "mqtt://broker/t", "--field", "temperature"}, "JSON pointer"},
        {{"--source", "mqtt://broker/t", "--field", "/bad~2"}, "no JSON pointer"},
        {{"--source", "json:-", "--field", "/temperature"}, "--field only applies to an mqtt: source"},
        {{"--source", "sim", "--mqtt-password-file", "/p"}, "only applies to an mqtt: source"},
        {{"--source", "mqtt://broker/t", "--mqtt-password-file", "/p"}, "needs the user name in the address"},
        {{"--source", "mqtt://u@broker/t", "--mqtt-cafile", "/ca.pem"}, "only applies to an mqtts:// source"},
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
    EXPECT_NE(usage.find("  --match KEY=VALUE    json:, mqtt: use only lines"), std::string::npos) << usage;
}

TEST(ServerOptions, MqttAddressesAndTheirOptions)
{
    const ParsedOptions parsed =
        ParseServerOptions({"--source", "mqtts://sensor%20reader@[fd00::5]:8884/zigbee2mqtt/Outdoor%20sensor",
                            "--mqtt-password-file", "/etc/temperd/mqtt-password", "--mqtt-cafile", "/etc/ca.pem",
                            "--field", "/DS18B20-2/Temperature", "--match", "Id=0316A2794AFF"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.mqttPasswordFile, "/etc/temperd/mqtt-password");
    EXPECT_EQ(parsed.options.mqttCaFile, "/etc/ca.pem");
    EXPECT_EQ(parsed.options.field, "/DS18B20-2/Temperature");

    const struct {
        const char *text;
        bool tls;
        const char *user;
        const char *host;
        std::uint16_t port;
        const char *topic;
    } cases[] = {
        {"mqtt://localhost/home/outdoor/temperature_C", false, "", "localhost", 1883, "home/outdoor/temperature_C"},
        {"mqtts://broker.lan/tele/garden/SENSOR", true, "", "broker.lan", 8883, "tele/garden/SENSOR"},
        {"mqtt://temperd@192.168.1.2:1884/rtl_433/+/events", false, "temperd", "192.168.1.2", 1884, "rtl_433/+/events"},
        {"mqtts://sensor%20reader@[fd00::5]:8884/zigbee2mqtt/Outdoor%20sensor", true, "sensor reader", "fd00::5", 8884,
         "zigbee2mqtt/Outdoor sensor"},
        {"mqtt://a@b@broker//leading/#", false, "a@b", "broker", 1883, "/leading/#"},
    };
    for (const auto &c : cases) {
        std::string error;
        const auto address = MqttAddress::Parse(c.text, error);
        ASSERT_TRUE(address) << c.text << ": " << error;
        EXPECT_EQ(address->tls, c.tls) << c.text;
        EXPECT_EQ(address->user, c.user) << c.text;
        EXPECT_EQ(address->host, c.host) << c.text;
        EXPECT_EQ(address->port, c.port) << c.text;
        EXPECT_EQ(address->topic, c.topic) << c.text;
    }
}
