// The MQTT source inside the test's own process, where what it reports can be read
// directly: its password file, and how it meets brokers that refuse MQTT 5, end a
// connection with a reason, or freeze. Each test runs in a network namespace of its own.

#include "MosquittoBroker.h"
#include "sources/MqttSource.h"
#include "ScriptedMqttBroker.h"
#include "TempDir.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using temperd::MqttSettings;
using temperd::MqttSource;
using temperd::SourceResult;
using Bytes = ScriptedMqttBroker::Bytes;

MqttSettings SettingsFor(std::uint16_t port, int keepAliveSeconds = 15)
{
    MqttSettings settings;
    settings.address.host = "127.0.0.1";
    settings.address.port = port;
    settings.address.topic = "t";
    settings.text = "mqtt://127.0.0.1:" + std::to_string(port) + "/t";
    settings.keepAliveSeconds = keepAliveSeconds;
    return settings;
}

// Reads the source until a result passes the check or the time is up; the results'
// notes joined, and the last result.
struct Outcome {
    SourceResult last;
    std::string notes;
    bool reached = false;
};
Outcome ReadUntil(MqttSource &source, const std::function<bool(const SourceResult &)> &good,
                  std::chrono::seconds timeout)
{
    Outcome outcome;
    for (const auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;) {
        outcome.last = source.Read(std::time(nullptr));
        outcome.notes += outcome.last.note;
        if (good(outcome.last)) {
            outcome.reached = true;
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    return outcome;
}

bool HasReading(const SourceResult &result, double celsius)
{
    return result.reading && result.reading->celsius == celsius;
}

class MqttSourceFile : public TempDir {
protected:
    std::string PasswordFile(const std::string &name, const std::string &content, mode_t mode)
    {
        const std::string path = Write(name, content);
        ::chmod(path.c_str(), mode);
        return path;
    }
};

} // namespace

// Only a file its owner alone may read and change holds a password: whoever else may
// read it has it, whoever else may write it can plant one. What counts is the file a
// symbolic link reaches, as the link's own mode means nothing.
TEST_F(MqttSourceFile, PasswordFileOnlyItsOwnerMayReadOrChange)
{
    const struct {
        mode_t mode;
        const char *refusal; // empty when taken
    } cases[] = {
        {0600, ""},
        {0400, ""}, // as systemd hands a credential over
        {0700, ""},
        {0640, "can be read by other users (mode 0640)"},
        {0604, "can be read by other users (mode 0604)"},
        {0620, "can be changed by other users (mode 0620)"},
        {0602, "can be changed by other users (mode 0602)"},
        {0666, "can be read and changed by other users (mode 0666)"},
    };
    for (const auto &c : cases) {
        for (const bool throughLink : {false, true}) {
            SCOPED_TRACE(std::to_string(c.mode) + (throughLink ? " through a link" : ""));
            const std::string file = PasswordFile("password", "s3cret pass\nignored\n", c.mode);
            std::string path = file;
            if (throughLink) {
                path = PathOf("link");
                std::filesystem::remove(path);
                std::filesystem::create_symlink(file, path);
            }
            const MqttSource::Secret secret = MqttSource::ReadPasswordFile(path);
            if (*c.refusal == '\0') {
                EXPECT_EQ(secret.text, "s3cret pass");
                EXPECT_EQ(secret.error, "");
            } else {
                EXPECT_EQ(secret.text, "");
                EXPECT_NE(secret.error.find(c.refusal), std::string::npos) << secret.error;
                EXPECT_NE(secret.error.find("chmod 600 " + path), std::string::npos) << secret.error;
            }
            ::chmod(file.c_str(), 0600);
        }
    }
}

// The file checked is the file read: a path switched between a private file and an open
// one, as fast as a rename goes, never yields the open one's content.
TEST_F(MqttSourceFile, PasswordFileIsReadFromTheFileChecked)
{
    const std::string own = PasswordFile("own", "own secret\n", 0600);
    const std::string open = PasswordFile("open", "planted\n", 0666);
    const std::string path = PathOf("password");
    std::filesystem::create_symlink(own, path);
    std::atomic<bool> done{false};
    std::thread switcher([&] {
        for (bool toOpen = true; !done; toOpen = !toOpen) {
            const std::string next = PathOf("next");
            std::filesystem::create_symlink(toOpen ? open : own, next);
            std::filesystem::rename(next, path);
        }
    });
    int taken = 0;
    int refused = 0;
    for (const auto end = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < end;) {
        const MqttSource::Secret secret = MqttSource::ReadPasswordFile(path);
        if (secret.text == "planted") {
            ADD_FAILURE() << "the open file's content was taken";
            break;
        }
        (secret.error.empty() ? taken : refused) += 1;
    }
    done = true;
    switcher.join();
    // Both files were met, or the race was never run.
    EXPECT_GT(taken, 0);
    EXPECT_GT(refused, 0);
}

// A broker that speaks only MQTT 3.1.1 answers MQTT 5 with its "unacceptable protocol
// version": the source connects again at once with 3.1.1, reads as before, and says
// once that such a broker cannot be asked to hold large messages back.
TEST(MqttSourceBroker, FallsBackToMqtt311WhereTheBrokerRefusesMqtt5)
{
    ScriptedMqttBroker broker({
        [](ScriptedMqttBroker::Connection &peer, int) {
            peer.Send({0x20, 0x02, 0x00, 0x01});
            peer.Close();
        },
        [](ScriptedMqttBroker::Connection &peer, int) {
            peer.Send({0x20, 0x02, 0x00, 0x00});
            const auto subscribe = peer.Receive();
            if (!subscribe || (*subscribe)[0] != 0x82)
                return;
            Bytes suback{0x90, 0x03};
            const Bytes id = ScriptedMqttBroker::Connection::PacketId(*subscribe);
            suback.insert(suback.end(), id.begin(), id.end());
            suback.push_back(0x00);
            peer.Send(suback);
            peer.Send({0x30, 0x06, 0x00, 0x01, 't', '4', '.', '5'});
        },
    });
    ASSERT_NE(broker.Port(), 0);
    MqttSource source(SettingsFor(broker.Port()));
    const Outcome outcome = ReadUntil(
        source, [](const SourceResult &r) { return HasReading(r, 4.5); }, 20s);
    EXPECT_TRUE(outcome.reached) << outcome.last.error;
    EXPECT_EQ(broker.Levels(), (std::vector<int>{5, 4}));
    EXPECT_NE(outcome.notes.find("refuses MQTT 5, so temperd connects with MQTT 3.1.1"), std::string::npos)
        << outcome.notes;
    EXPECT_NE(outcome.notes.find("message_size_limit"), std::string::npos) << outcome.notes;
}

// An MQTT 5 broker that ends the connection says why, and the log says it in its words.
TEST(MqttSourceBroker, SaysWhyTheBrokerEndedTheConnection)
{
    ScriptedMqttBroker broker({
        [](ScriptedMqttBroker::Connection &peer, int level) {
            if (level != 5)
                return;
            peer.Send({0x20, 0x03, 0x00, 0x00, 0x00});
            const auto subscribe = peer.Receive();
            if (!subscribe || (*subscribe)[0] != 0x82)
                return;
            Bytes suback{0x90, 0x04};
            const Bytes id = ScriptedMqttBroker::Connection::PacketId(*subscribe);
            suback.insert(suback.end(), id.begin(), id.end());
            suback.insert(suback.end(), {0x00, 0x00});
            peer.Send(suback);
            std::this_thread::sleep_for(500ms);
            peer.Send({0xe0, 0x02, 0x8b, 0x00}); // DISCONNECT, "server shutting down"
        },
    });
    ASSERT_NE(broker.Port(), 0);
    MqttSource source(SettingsFor(broker.Port()));
    const Outcome outcome = ReadUntil(
        source, [](const SourceResult &r) { return r.error.find("lost the connection") != std::string::npos; }, 20s);
    EXPECT_NE(outcome.last.error.find("lost the connection to the broker at 127.0.0.1:" + std::to_string(broker.Port())
                                      + ": the broker ended it: Server shutting down"),
              std::string::npos)
        << outcome.last.error;
}

// A broker that hangs (here: stopped with SIGSTOP) keeps its TCP connection open and
// says nothing: the keep-alive notices it within twice its time and says so in words.
TEST_F(MqttSourceFile, FrozenBrokerIsNoticedWithinTheKeepAlive)
{
    MosquittoBroker broker(m_dir, "allow_anonymous true\n");
    ASSERT_TRUE(broker.Start());
    constexpr int kKeepAlive = 5;
    MqttSource source(SettingsFor(broker.Port(), kKeepAlive));
    const Outcome up = ReadUntil(
        source,
        [&](const SourceResult &r) {
            broker.Publish("t", "-2.5");
            return HasReading(r, -2.5);
        },
        20s);
    ASSERT_TRUE(up.reached) << up.last.error;

    broker.Signal(SIGSTOP);
    const auto frozen = std::chrono::steady_clock::now();
    const Outcome lost = ReadUntil(
        source, [](const SourceResult &r) { return !r.error.empty(); }, 30s);
    const auto noticed = std::chrono::steady_clock::now() - frozen;
    broker.Signal(SIGCONT);
    ASSERT_TRUE(lost.reached) << "not noticed";
    EXPECT_LE(noticed, std::chrono::seconds(2 * kKeepAlive + 3));
    EXPECT_EQ(lost.last.error, "lost the connection to the broker at 127.0.0.1:" + std::to_string(broker.Port())
                                   + ": the broker stopped answering (no reply to a ping within 5 s)");
}

// What the status page shows of the broker: when the next try is while it is down, since
// when it is connected once it is up, and since when it is lost when it goes.
TEST_F(MqttSourceFile, LinkSaysSinceWhenAndWhenTheNextTryIs)
{
    MosquittoBroker broker(m_dir, "allow_anonymous true\n");
    MqttSource source(SettingsFor(broker.Port()));
    const auto waitingToRetry = [&](const SourceResult &) {
        const auto link = source.Link();
        return link && !link->connected && link->retryAt != 0;
    };
    const std::time_t started = std::time(nullptr);
    ASSERT_TRUE(ReadUntil(source, waitingToRetry, 10s).reached);
    auto link = source.Link();
    EXPECT_GE(link->since, started);
    EXPECT_GT(link->retryAt, link->since - 1);
    EXPECT_LE(link->retryAt, std::time(nullptr) + MqttSource::kLongestDelay.count());
    EXPECT_TRUE(link->retrying);

    const std::time_t up = std::time(nullptr);
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(ReadUntil(
                    source, [&](const SourceResult &) { return source.Link()->connected; }, 30s)
                    .reached);
    link = source.Link();
    EXPECT_GE(link->since, up);
    EXPECT_EQ(link->retryAt, 0);

    const std::time_t lost = std::time(nullptr);
    broker.Stop();
    ASSERT_TRUE(ReadUntil(source, waitingToRetry, 10s).reached);
    link = source.Link();
    EXPECT_GE(link->since, lost);
    // The first try after a lost connection comes soon: the delays start afresh.
    EXPECT_LE(link->retryAt, link->since + MqttSource::kFirstDelay.count() + 1);
}
