#pragma once

#include "MqttAddress.h"
#include "MqttPayloadReader.h"
#include "Source.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct mosquitto;
struct mosquitto_message;
struct mqtt5__property;

namespace temperd {

struct MqttSettings {
    std::string text; // the --source text, for log lines
    MqttAddress address;
    std::string caFile;       // mqtts: the CA that signed the broker's certificate; else the system's
    std::string passwordFile; // read at start; must not be readable by group or others
    std::string field;        // a JSON pointer, or empty
    std::vector<JsonMatch> matches;
    // How long the broker may stay silent before it is asked whether it is still there,
    // and as long again for its answer: a broker that froze or a network that went is
    // noticed within twice this. Tests shorten it; the library takes no less than 5.
    int keepAliveSeconds = 15;
};

// Readings from a topic of an MQTT broker, through libmosquitto on a thread of its own:
// it connects, subscribes, reads each message as it comes (MqttPayloadReader) and wakes
// the poller, so a reading is stamped when it arrives. The poller's reads only report.
// A broker that is down at start or lost later is tried again after 1 s, then twice as
// long each time up to a minute, while the last reading stands with its own time. A
// broker that refuses the user name or password, or a TLS certificate that does not
// verify, is said once and tried again only after a minute: both need a person.
// It speaks MQTT 5, so that it can ask the broker to keep messages too large to be a
// reading from ever reaching it, and MQTT 3.1.1 with a broker that refuses 5.
class MqttSource : public Source {
public:
    explicit MqttSource(MqttSettings settings);
    ~MqttSource() override;
    MqttSource(const MqttSource &) = delete;
    MqttSource &operator=(const MqttSource &) = delete;

    std::string Describe() const override { return m_settings.text; }
    // The password and CA files; the broker is not asked, since it may come up later.
    std::string CheckReadable() const override;
    SourceResult Read(std::time_t now) override;
    int WaitFd() const override { return m_wakeFd; }
    void Cancel() override;
    std::optional<LinkStatus> Link() const override;

    // The first line of a password file that only its owner may read; else an error.
    struct Secret {
        std::string text;
        std::string error;
    };
    static Secret ReadPasswordFile(const std::string &path);

    static constexpr std::chrono::seconds kFirstDelay{1};
    static constexpr std::chrono::seconds kLongestDelay{60};
    // The largest packet the broker may send us: any payload the reader takes, under any
    // topic (MQTT's topic length is a 16-bit number), with room for the headers. Larger
    // messages are never sent, so they cost us nothing.
    static constexpr std::uint32_t kMaxPacketBytes = MqttPayloadReader::kMaxPayloadBytes + 64 * 1024 + 1024;

private:
    // What stands between us and readings; each change of it is worth a log line.
    // OldProtocol is no problem of the user's: the broker refused MQTT 5, and 3.1.1 is
    // tried at once.
    enum class Problem {
        None,
        Connecting,
        Unreachable,
        Credentials,
        Certificate,
        Subscription,
        NoMessage,
        OldProtocol
    };

    static Secret ReadPasswordFrom(int fd, const std::string &path);

    void Run();
    // A client of the protocol version, with the user, password and TLS set; or an error.
    struct mosquitto *MakeClient(int protocol, const std::string &password, std::string &error);
    // One connection from its start to its end; the problem it ended with.
    Problem Connect(struct mosquitto *client, bool first);
    // Why a connection ended or did not come up, in words, from the library's code.
    std::string EndReason(int rc, int error, bool wasUp) const;
    void SetProblem(Problem problem, std::string text);
    void Wake();
    bool Sleep(std::chrono::seconds delay);

    static void OnConnect(struct mosquitto *client, void *self, int code);
    static void OnSubscribe(struct mosquitto *client, void *self, int id, int count, const int *granted);
    static void OnMessage(struct mosquitto *client, void *self, const struct mosquitto_message *message);
    static void OnDisconnect(struct mosquitto *client, void *self, int reason, const struct mqtt5__property *props);
    static void OnLog(struct mosquitto *client, void *self, int level, const char *text);

    std::string Broker() const;

    MqttSettings m_settings;
    MqttPayloadReader m_reader;
    int m_wakeFd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};

    // The connection thread's own.
    int m_protocol = 0; // the library's MQTT_PROTOCOL_V5 or _V311
    int m_connackCode = -1;
    int m_disconnectReason = 0; // an MQTT 5 broker's reason for ending the connection
    std::string m_libraryError;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    Problem m_problem = Problem::Connecting;
    std::string m_problemText;
    Problem m_reported = Problem::None; // the problem the last read reported
    LinkStatus m_link;
    std::optional<Reading> m_latest;
    std::optional<MqttPayloadReader::Dropped> m_lastDropped;
    std::set<std::string> m_toldKinds;
    std::string m_note;
};

} // namespace temperd
