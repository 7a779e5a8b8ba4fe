// temperd reading an MQTT topic of a real mosquitto broker, seen as the saver sees it:
// through its UDP poll. Each test runs in a network namespace of its own with its broker
// on a free loopback port.

#include "FreePort.h"
#include "MosquittoBroker.h"
#include "Process.h"
#include "Reading.h"
#include "TempDir.h"
#include "TimeZoneGuard.h"
#include "UdpClient.h"

#include <chrono>
#include <csignal>
#include <thread>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using temperd::FormatReply;
using temperd::Reading;
using testsupport::ChildProcess;

constexpr char kTopic[] = "outdoor/sensor/temperature/state";

std::uint16_t FreeUdpPort() { return FreeLoopbackPort(SOCK_DGRAM); }

int Count(const std::string &text, const std::string &part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class MqttBroker : public TempDir {
protected:
    void SetUp() override
    {
        TempDir::SetUp();
        m_udpPort = FreeUdpPort();
    }

    // temperd on the test's UDP port reading source, in UTC like the test.
    std::unique_ptr<ChildProcess> StartTemperd(const std::string &source, std::vector<std::string> more = {},
                                               std::map<std::string, std::string> environment = {})
    {
        std::vector<std::string> argv{TEMPERD_BINARY, "--listen", "127.0.0.1",  "--port", std::to_string(m_udpPort),
                                      "--source",     source,     "--interval", "30"};
        argv.insert(argv.end(), more.begin(), more.end());
        environment.emplace("TZ", "UTC0");
        return std::make_unique<ChildProcess>(argv, environment);
    }

    // One poll as the saver makes it; the reply, or nothing within a second.
    std::optional<std::string> Poll() const
    {
        if (!m_saver.Send(UdpClient::Request(), m_udpPort))
            return std::nullopt;
        return m_saver.Receive(1000);
    }

    // Waits for temperd to log a text; the whole log so far. Generous, for a loaded
    // machine or an emulated server: it waits only as long as the line takes.
    static std::string WaitForLog(ChildProcess &temperd, const std::string &text)
    {
        for (int i = 0; i < 300 && temperd.Errors().find(text) == std::string::npos; ++i)
            std::this_thread::sleep_for(100ms);
        return temperd.Errors();
    }

    // Polls until a reply passes the check; the last reply, whether it did or not.
    std::optional<std::string> PollUntil(const std::function<bool(const std::string &)> &good,
                                         std::chrono::seconds timeout, const std::function<void()> &meanwhile = {})
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::optional<std::string> reply;
        while (std::chrono::steady_clock::now() < deadline) {
            if (meanwhile)
                meanwhile();
            reply = Poll();
            if (reply && good(*reply))
                break;
            std::this_thread::sleep_for(100ms);
        }
        return reply;
    }

    static std::function<bool(const std::string &)> EndsWith(const std::string &end)
    {
        return [end](const std::string &reply) { return reply.ends_with(end); };
    }

    std::string PasswordFile(const std::string &password, mode_t mode)
    {
        const std::string path = Write("mqtt-password", password + "\n");
        ::chmod(path.c_str(), mode);
        return path;
    }

    std::uint16_t m_udpPort = 0;
    UdpClient m_saver;
    TimeZoneGuard m_zone{"UTC0"};
};

} // namespace

// Down at start, up, lost and back: the saver gets no invented reading before the first,
// the last reading with its own time all through the outage, and the new one after it;
// the log says each change once.
TEST_F(MqttBroker, ReadingsSurviveTheBrokerGoingAwayAndComingBack)
{
    MosquittoBroker broker(m_dir, "allow_anonymous true\n");
    const std::string source = "mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/" + kTopic;
    const auto temperd = StartTemperd(source);
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(Poll()) << "a reply before any reading";

    ASSERT_TRUE(broker.Start());
    // Zigbee2MQTT's device state carries its own time, which the reply must show. It is
    // published until taken: temperd connects at its next try, within a few seconds.
    const std::string z2m = FormatReply(Reading{-4.2, 1704164400});
    auto reply =
        PollUntil([&](const std::string &text) { return text == z2m; }, 30s,
                  [&] {
                      broker.Publish(kTopic, R"({"battery":97,"linkquality":87,"temperature":-4.2,"humidity":81.5,)"
                                             R"("last_seen":"2024-01-02T03:00:00.000Z"})");
                  });
    ASSERT_EQ(reply, z2m) << temperd->Errors();

    // ESPHome's bare number is as old as its arrival.
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(broker.Publish(kTopic, "-3.50"));
    reply = PollUntil(EndsWith(" -3.5"), 15s);
    ASSERT_TRUE(reply && reply->ends_with(" -3.5")) << temperd->Errors();
    bool stampedOnArrival = false;
    for (std::time_t t = before; t <= std::time(nullptr); ++t)
        stampedOnArrival = stampedOnArrival || FormatReply(Reading{-3.5, t}) == *reply;
    EXPECT_TRUE(stampedOnArrival) << *reply;
    const std::string last = *reply;

    broker.Stop();
    int answered = 0;
    for (auto end = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < end; ++answered) {
        ASSERT_EQ(Poll(), last) << "poll " << answered << " while the broker is down: " << temperd->Errors();
        std::this_thread::sleep_for(150ms);
    }

    ASSERT_TRUE(broker.Start());
    reply = PollUntil(EndsWith(" 1.5"), 30s, [&] { broker.Publish(kTopic, "1.5"); });
    ASSERT_TRUE(reply && reply->ends_with(" 1.5")) << temperd->Errors();

    temperd->Signal(SIGTERM);
    EXPECT_EQ(temperd->WaitExit(5s), 0);
    const std::string log = temperd->Errors();
    EXPECT_EQ(Count(log, "cannot reach the broker at 127.0.0.1:" + std::to_string(broker.Port())), 1) << log;
    EXPECT_EQ(Count(log, "lost the connection"), 1) << log;
    EXPECT_EQ(Count(log, "answering with the last good reading"), 1) << log;
}

// The broker hands a new subscriber its stored copy of the topic: without a time of its
// own that copy may be hours old, so it must not show as fresh; one with its own time is
// a reading of that time.
TEST_F(MqttBroker, RetainedMessageCountsOnlyWithItsOwnTime)
{
    MosquittoBroker broker(m_dir, "allow_anonymous true\n");
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(broker.Publish(kTopic, "-3.50", {"-r"}));
    const auto temperd = StartTemperd("mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/" + kTopic);
    const std::string log = WaitForLog(*temperd, "dropped a retained message without a time of its own");
    EXPECT_NE(log.find("dropped a retained message without a time of its own"), std::string::npos) << log;
    EXPECT_FALSE(Poll());
    temperd->Signal(SIGTERM);
    temperd->WaitExit(5s);

    // Nor does a stored copy whose own time is far ahead of ours (a clock set wrong, or a
    // forgery): capped at the arrival it would show as fresh at every start.
    ASSERT_TRUE(broker.Publish("zigbee2mqtt/Outdoor sensor",
                               R"({"temperature":-4.2,"last_seen":"9999-12-31T23:59:59.000Z"})", {"-r"}));
    const auto z2m =
        StartTemperd("mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/zigbee2mqtt/Outdoor%20sensor");
    const std::string z2mLog = WaitForLog(*z2m, "whose own time is before 2000 or ahead of ours");
    EXPECT_NE(z2mLog.find("dropped a retained message whose own time is before 2000 or ahead of ours (the broker's "
                          "copy, of unknown age): last_seen = 9999-12-31T23:59:59.000Z"),
              std::string::npos)
        << z2mLog;
    EXPECT_FALSE(Poll());
    z2m->Signal(SIGTERM);
    z2m->WaitExit(5s);

    // Tasmota's report, retained, read by a new subscriber: its "Time" counts.
    const auto tasmota = StartTemperd("mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/tele/garden/SENSOR");
    ASSERT_TRUE(broker.Publish("tele/garden/SENSOR",
                               R"({"Time":"2024-01-02T03:00:00","DS18B20":{"Id":"01144A0CB2AA","Temperature":-2.5},)"
                               R"("TempUnit":"C"})",
                               {"-r"}));
    const std::string expected = FormatReply(Reading{-2.5, 1704164400});
    EXPECT_EQ(PollUntil([&](const std::string &text) { return text == expected; }, 30s), expected) << tasmota->Errors();

    // A live report counts even when its time is earlier than the reading held.
    ASSERT_TRUE(broker.Publish("tele/garden/SENSOR",
                               R"({"Time":"2024-01-02T02:00:00","DS18B20":{"Id":"01144A0CB2AA","Temperature":-1.5},)"
                               R"("TempUnit":"C"})"));
    const std::string earlier = FormatReply(Reading{-1.5, 1704164400 - 3600});
    EXPECT_EQ(PollUntil([&](const std::string &text) { return text == earlier; }, 30s), earlier) << tasmota->Errors();
}

// A message far larger than any reading, retained or live, never reaches temperd: it
// asks the broker for nothing larger than it reads, and the broker keeps such messages
// to itself, also after a reconnection. The readings around them come through.
TEST_F(MqttBroker, OversizedMessagesStayAtTheBroker)
{
    MosquittoBroker broker(m_dir, "allow_anonymous true\n");
    ASSERT_TRUE(broker.Start());
    const std::string big = Write("big", std::string(1024 * 1024, '7'));
    ASSERT_TRUE(broker.PublishFile(kTopic, big, {"-r"}));
    const auto temperd = StartTemperd("mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/" + kTopic);
    const auto served = [&](const std::string &value) {
        return PollUntil(EndsWith(" " + value), 30s, [&] { broker.Publish(kTopic, value); });
    };
    ASSERT_TRUE(served("2.5")) << temperd->Errors();

    const auto bigThenSmall = [&](const std::string &value) {
        ASSERT_TRUE(broker.PublishFile(kTopic, big));
        ASSERT_TRUE(broker.Publish(kTopic, value));
        const auto reply = PollUntil(EndsWith(" " + value), 30s);
        EXPECT_TRUE(reply && reply->ends_with(" " + value)) << temperd->Errors();
    };
    bigThenSmall("3.5");
    broker.Stop();
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(served("4.5")) << temperd->Errors();
    bigThenSmall("5.5");

    EXPECT_EQ(temperd->Errors().find("dropped"), std::string::npos) << temperd->Errors();
    EXPECT_EQ(Count(broker.Log(), "Dropping too large outgoing PUBLISH"), 3) << broker.Log();
}

TEST_F(MqttBroker, PasswordFromAFileOnlyItsOwnerReads)
{
    ChildProcess passwd({MOSQUITTO_PASSWD, "-c", "-b", PathOf("broker-passwords"), "sensor", "s3cret pass"});
    ASSERT_EQ(passwd.WaitExit(5s), 0) << passwd.Errors();
    MosquittoBroker broker(m_dir, "allow_anonymous false\npassword_file " + PathOf("broker-passwords") + "\n");
    ASSERT_TRUE(broker.Start());
    const std::string source = "mqtt://sensor@127.0.0.1:" + std::to_string(broker.Port()) + "/" + kTopic;
    const std::vector<std::string> publisher{"-u", "sensor", "-P", "s3cret pass"};

    {
        const auto temperd = StartTemperd(source, {"--mqtt-password-file", PasswordFile("s3cret pass", 0600)});
        const auto reply = PollUntil(EndsWith(" 7.5"), 30s, [&] { broker.Publish(kTopic, "7.5", publisher); });
        EXPECT_TRUE(reply && reply->ends_with(" 7.5")) << temperd->Errors() << broker.Log();
    }
    {
        const auto temperd = StartTemperd(source, {"--mqtt-password-file", PasswordFile("s3cret pass", 0644)});
        EXPECT_EQ(temperd->WaitExit(30s), 2);
        EXPECT_NE(temperd->Errors().find("can be read by other users"), std::string::npos) << temperd->Errors();
    }
    {
        // Refused: said once, and not tried again at once.
        const int refusedBefore = Count(broker.Log(), "not authorised");
        const auto temperd = StartTemperd(source, {"--mqtt-password-file", PasswordFile("wrong", 0600)});
        WaitForLog(*temperd, "refused the user name or password");
        std::this_thread::sleep_for(3s);
        broker.Publish(kTopic, "7.5", publisher);
        EXPECT_FALSE(Poll());
        const std::string log = temperd->Errors();
        EXPECT_EQ(Count(log, "refused the user name or password for 'sensor'"), 1) << log;
        EXPECT_EQ(Count(broker.Log(), "not authorised") - refusedBefore, 1) << broker.Log();
    }
}

// A CA of the test's own signs the broker's certificate for 127.0.0.1.
TEST_F(MqttBroker, TlsTrustsOnlyTheNamedOrSystemCa)
{
    const std::string d = m_dir.string();
    const std::string make =
        "(cd " + d + " && printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext"
        + " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
          " -keyout ca.key -out ca.pem -subj /CN=Test-CA"
          " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key"
          " -out server.csr -subj /CN=broker"
          " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
          " -extfile san.ext -out server.pem) >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    MosquittoBroker broker(m_dir, "allow_anonymous true\ncafile " + d + "/ca.pem\ncertfile " + d
                                      + "/server.pem\nkeyfile " + d + "/server.key\n");
    ASSERT_TRUE(broker.Start());
    const std::string source = "mqtts://127.0.0.1:" + std::to_string(broker.Port()) + "/" + kTopic;
    const std::vector<std::string> publisher{"--cafile", d + "/ca.pem"};

    const struct {
        const char *what;
        std::vector<std::string> options;
        std::map<std::string, std::string> environment;
    } trusted[] = {
        {"the CA named", {"--mqtt-cafile", d + "/ca.pem"}, {}},
        // OpenSSL's default store, which the system's is, may be pointed elsewhere.
        {"the CA in the system's store", {}, {{"SSL_CERT_FILE", d + "/ca.pem"}}},
    };
    for (const auto &c : trusted) {
        SCOPED_TRACE(c.what);
#ifdef NIVALIS_UNDER_QEMU_USER
        // FIXME: the emulated server reads the file SSL_CERT_FILE names, yet does not
        // verify the broker against it; why is not known. The named CA is checked here,
        // the system's store on the machine's own build.
        if (!c.environment.empty())
            continue;
#endif
        const auto temperd = StartTemperd(source, c.options, c.environment);
        const auto reply = PollUntil(EndsWith(" -12.5"), 30s, [&] { broker.Publish(kTopic, "-12.5", publisher); });
        EXPECT_TRUE(reply && reply->ends_with(" -12.5")) << temperd->Errors() << broker.Log();
    }

    const auto untrusting =
        StartTemperd(source, {}, {{"SSL_CERT_FILE", "/nonexistent"}, {"SSL_CERT_DIR", "/nonexistent"}});
    WaitForLog(*untrusting, "certificate verify failed");
    std::this_thread::sleep_for(3s);
    broker.Publish(kTopic, "-12.5", publisher);
    EXPECT_FALSE(Poll());
    const std::string log = untrusting->Errors();
    EXPECT_EQ(Count(log, "certificate verify failed"), 1) << log;
}

// The README's line for each home automation system, as a user would paste it, against
// a broker where that system publishes as it does.
TEST_F(MqttBroker, ReadmeLinesReadWhatEachSystemPublishes)
{
    std::ifstream readme(NIVALIS_README);
    ASSERT_TRUE(readme);
    std::vector<std::vector<std::string>> lines;
    bool inSection = false;
    for (std::string row; std::getline(readme, row);) {
        if (row.starts_with("## "))
            inSection = row.starts_with("## From Home Assistant");
        const auto start = row.find("`TEMPERD_OPTS=\"");
        if (!inSection || !row.starts_with("| ") || start == std::string::npos)
            continue;
        std::istringstream options(row.substr(start + 15, row.find('"', start + 15) - start - 15));
        lines.emplace_back(std::istream_iterator<std::string>(options), std::istream_iterator<std::string>());
    }
    ASSERT_EQ(lines.size(), 5u) << "one line each for Home Assistant, Zigbee2MQTT, Tasmota, ESPHome, rtl_433";

    MosquittoBroker broker(m_dir, "allow_anonymous true\n");
    ASSERT_TRUE(broker.Start());
    // Where and what each system publishes for the names the README uses.
    const std::map<std::string, std::pair<std::string, std::string>> published{
        {"homeassistant/", {"homeassistant/sensor/outdoor_temperature/state", "-3.5"}},
        {"zigbee2mqtt/",
         {"zigbee2mqtt/Outdoor sensor",
          R"({"battery":100,"humidity":80.2,"linkquality":72,"temperature":-3.5,"voltage":3005})"}},
        {"tele/",
         {"tele/garden/SENSOR", R"({"Time":"2026-01-02T03:04:05","DS18B20":{"Id":"0316A2794AFF","Temperature":-3.5},)"
                                R"("TempUnit":"C"})"}},
        {"weather-station/", {"weather-station/sensor/outdoor_temperature/state", "-3.50"}},
        {"rtl_433/",
         {"rtl_433/raspberrypi/events",
          R"({"time":"2026-01-02 03:04:05","model":"Acurite-Tower","id":1234,"channel":"A",)"
          R"("battery_ok":1,"temperature_C":-3.5,"humidity":80,"mic":"CHECKSUM"})"}},
    };
    const std::string local = "mqtt://localhost/";
    for (std::vector<std::string> options : lines) {
        SCOPED_TRACE(testing::PrintToString(options));
        ASSERT_GE(options.size(), 2u);
        ASSERT_EQ(options[0], "--source");
        ASSERT_TRUE(options[1].starts_with(local));
        const std::string topic = options[1].substr(local.size());
        options[1] = "mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/" + topic;
        const auto found = std::find_if(published.begin(), published.end(),
                                        [&](const auto &entry) { return topic.starts_with(entry.first); });
        ASSERT_NE(found, published.end());
        std::vector<std::string> more(options.begin() + 2, options.end());
        const auto temperd = StartTemperd(options[1], more);
        const auto &[where, payload] = found->second;
        const auto reply = PollUntil(EndsWith(" -3.5"), 30s, [&] { broker.Publish(where, payload); });
        EXPECT_TRUE(reply && reply->ends_with(" -3.5")) << temperd->Errors();
    }
}
