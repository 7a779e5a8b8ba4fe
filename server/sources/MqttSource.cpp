#include "MqttSource.h"

#include "TextInput.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace temperd {

namespace {

// How long a round of the library's loop waits for the network, which bounds how long a
// stop waits for the connection thread.
constexpr int kLoopMilliseconds = 200;
// The first read waits this long for the first connection to come up or fail, so the
// first log line says how it went rather than "connecting".
constexpr auto kFirstOutcomeWait = std::chrono::seconds(3);

std::once_flag libraryStarted;

// "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed" says the
// last part to a person.
std::string TlsReason(const std::string &line)
{
    const auto colon = line.rfind(':');
    const std::string reason = colon == std::string::npos ? line : line.substr(colon + 1);
    return std::string(textinput::Trim(reason));
}

// The library's texts end in a full stop, which reads oddly in the middle of a log line.
std::string Phrase(const char *text)
{
    std::string phrase = text;
    while (phrase.ends_with('.'))
        phrase.pop_back();
    return phrase;
}

} // namespace

MqttSource::MqttSource(MqttSettings settings)
    : m_settings(std::move(settings)), m_reader(m_settings.field, m_settings.matches)
{
    std::call_once(libraryStarted, [] { mosquitto_lib_init(); });
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        throw std::runtime_error("eventfd: " + textinput::ErrorText(errno));
    m_problemText = "connecting to the broker at " + Broker();
}

MqttSource::~MqttSource()
{
    Cancel();
    ::close(m_wakeFd);
}

void MqttSource::Cancel()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping.store(true);
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::string MqttSource::Broker() const
{
    const MqttAddress &address = m_settings.address;
    const bool v6 = address.host.find(':') != std::string::npos;
    return (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

MqttSource::Secret MqttSource::ReadPasswordFile(const std::string &path)
{
    // The checks and the read go through one descriptor, so the file checked is the file
    // read even when the path is pointed elsewhere in between. Symbolic links are
    // followed: a link from /etc to where the secret is kept is normal, and what is
    // checked is the file it reaches. O_NONBLOCK keeps a FIFO in its place from hanging
    // the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return {{}, "password file " + path + ": " + textinput::ErrorText(errno)};
    Secret secret = ReadPasswordFrom(fd, path);
    ::close(fd);
    return secret;
}

MqttSource::Secret MqttSource::ReadPasswordFrom(int fd, const std::string &path)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return {{}, "password file " + path + " is not a file"};
    // Whoever may change the file may plant a password of their own, and one that others
    // may read is no secret; systemd's credentials are 0400, which passes.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        const bool read = (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
        const bool written = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return {{},
                "password file " + path + " can be "
                    + (read && written ? "read and changed"
                       : read          ? "read"
                       : written       ? "changed"
                                       : "run")
                    + " by other users (mode " + mode + "); make it its owner's alone: chmod 600 " + path};
    }
    textinput::FileText file = textinput::ReadSmallFd(fd);
    if (!file.error.empty())
        return {{}, "password file " + path + ": " + file.error};
    std::string password = file.text.substr(0, file.text.find('\n'));
    std::fill(file.text.begin(), file.text.end(), '\0');
    if (password.ends_with('\r'))
        password.pop_back();
    if (password.empty())
        return {{}, "password file " + path + " holds no password on its first line"};
    return {password, {}};
}

std::string MqttSource::CheckReadable() const
{
    if (!m_settings.passwordFile.empty()) {
        if (const Secret secret = ReadPasswordFile(m_settings.passwordFile); !secret.error.empty())
            return secret.error;
    }
    if (!m_settings.caFile.empty()) {
        const textinput::FileText ca = textinput::ReadSmallFile(m_settings.caFile, 1024 * 1024);
        if (!ca.error.empty())
            return "CA file " + m_settings.caFile + ": " + ca.error;
        if (ca.text.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
            return "CA file " + m_settings.caFile + " holds no PEM certificate";
    }
    return {};
}

void MqttSource::Wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

void MqttSource::SetProblem(Problem problem, std::string text)
{
    {
        const std::lock_guard lock(m_mutex);
        m_problem = problem;
        m_problemText = std::move(text);
    }
    m_changed.notify_all();
    Wake();
}

bool MqttSource::Sleep(std::chrono::seconds delay)
{
    std::unique_lock lock(m_mutex);
    m_link.retryAt = std::time(nullptr) + delay.count();
    const bool stopped = m_changed.wait_for(lock, delay, [this] { return m_stopping.load(); });
    m_link.retryAt = 0;
    return !stopped;
}

std::optional<LinkStatus> MqttSource::Link() const
{
    const std::lock_guard lock(m_mutex);
    return m_link;
}

SourceResult MqttSource::Read(std::time_t)
{
    std::unique_lock lock(m_mutex);
    if (!m_started && !m_stopping.load()) {
        m_started = true;
        m_thread = std::thread([this] { Run(); });
        m_changed.wait_for(lock, kFirstOutcomeWait,
                           [this] { return m_problem != Problem::Connecting || m_stopping.load(); });
    }
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t drained = ::read(m_wakeFd, &count, sizeof count);

    SourceResult result;
    result.note = std::exchange(m_note, {});
    Problem now = m_problem;
    if (m_problem == Problem::None) {
        if (m_latest) {
            result.reading = m_latest;
        } else {
            now = Problem::NoMessage;
            result.error =
                "connected to the broker at " + Broker() + ", no reading on " + m_settings.address.topic + " yet";
            if (m_lastDropped)
                result.error += "; the last message was dropped: " + m_lastDropped->Text();
        }
    } else {
        result.error = m_problemText;
    }
    // The poller logs a change between a reading and none; a change from one problem to
    // another (the broker came up but refuses us) is said here.
    if (m_reported != Problem::None && now != Problem::None && now != m_reported)
        result.note += (result.note.empty() ? "" : "; ") + result.error;
    m_reported = now;
    return result;
}

struct mosquitto *MqttSource::MakeClient(int protocol, const std::string &password, std::string &error)
{
    struct mosquitto *client = mosquitto_new(nullptr, true, this);
    if (client == nullptr) {
        error = "the MQTT library cannot make a client: " + textinput::ErrorText(errno);
        return nullptr;
    }
    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, protocol);
    mosquitto_connect_callback_set(client, OnConnect);
    mosquitto_subscribe_callback_set(client, OnSubscribe);
    mosquitto_message_callback_set(client, OnMessage);
    mosquitto_disconnect_v5_callback_set(client, OnDisconnect);
    mosquitto_log_callback_set(client, OnLog);

    if (!m_settings.address.user.empty()
        && mosquitto_username_pw_set(client, m_settings.address.user.c_str(),
                                     password.empty() ? nullptr : password.c_str())
               != MOSQ_ERR_SUCCESS)
        error = "the MQTT library refuses the user name";
    if (error.empty() && m_settings.address.tls) {
        // The system's CA store unless a home CA is named; either way the broker's name
        // must match its certificate.
        const int rc = m_settings.caFile.empty()
                           ? mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
                           : mosquitto_tls_set(client, m_settings.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            error = "TLS cannot be set up: " + Phrase(mosquitto_strerror(rc));
    }
    if (!error.empty()) {
        mosquitto_destroy(client);
        return nullptr;
    }
    return client;
}

void MqttSource::Run()
{
    std::string setup;
    std::string password;
    if (!m_settings.address.user.empty() && !m_settings.passwordFile.empty()) {
        Secret secret = ReadPasswordFile(m_settings.passwordFile);
        setup = secret.error;
        password = std::move(secret.text);
    }
    m_protocol = MQTT_PROTOCOL_V5;
    struct mosquitto *client = setup.empty() ? MakeClient(m_protocol, password, setup) : nullptr;

    std::chrono::seconds delay = kFirstDelay;
    bool first = true;
    while (client != nullptr && !m_stopping.load()) {
        const Problem problem = Connect(client, std::exchange(first, false));
        if (m_stopping.load())
            break;
        if (problem == Problem::OldProtocol) {
            // A new client: the library will not send the MQTT 5 connect properties it
            // keeps with 3.1.1, nor drop them.
            mosquitto_destroy(client);
            m_protocol = MQTT_PROTOCOL_V311;
            client = MakeClient(m_protocol, password, setup);
            {
                const std::lock_guard lock(m_mutex);
                m_note += std::string(m_note.empty() ? "" : "; ") + "the broker at " + Broker()
                          + " refuses MQTT 5, so temperd connects with MQTT 3.1.1, where it cannot ask the broker "
                            "to hold back messages larger than "
                          + std::to_string(kMaxPacketBytes)
                          + " bytes; the broker's owner may set that limit there (message_size_limit)";
            }
            Wake();
            first = true;
            continue;
        }
        if (problem == Problem::None)
            delay = kFirstDelay; // it was up: a lost connection starts the delays afresh
        const bool needsAPerson = problem == Problem::Credentials || problem == Problem::Certificate;
        if (!Sleep(needsAPerson ? kLongestDelay : delay))
            break;
        if (!needsAPerson)
            delay = std::min(delay * 2, kLongestDelay);
    }
    std::fill(password.begin(), password.end(), '\0');
    if (client == nullptr) {
        {
            const std::lock_guard lock(m_mutex);
            m_link.retrying = false;
            m_link.since = std::time(nullptr);
        }
        SetProblem(Problem::Credentials, setup);
        return;
    }
    mosquitto_disconnect(client);
    mosquitto_destroy(client);
}

MqttSource::Problem MqttSource::Connect(struct mosquitto *client, bool first)
{
    m_connackCode = -1;
    m_disconnectReason = 0;
    m_libraryError.clear();
    errno = 0;
    const MqttAddress &address = m_settings.address;
    const int keepAlive = m_settings.keepAliveSeconds;
    int rc = MOSQ_ERR_SUCCESS;
    if (!first) {
        rc = mosquitto_reconnect_async(client);
    } else if (m_protocol == MQTT_PROTOCOL_V5) {
        // The library takes connect properties only on this call, whose TCP connect
        // waits; its reconnections send them again without waiting.
        mosquitto_property *properties = nullptr;
        rc = mosquitto_property_add_int32(&properties, MQTT_PROP_MAXIMUM_PACKET_SIZE, kMaxPacketBytes);
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_connect_bind_v5(client, address.host.c_str(), address.port, keepAlive, nullptr, properties);
        mosquitto_property_free_all(&properties);
    } else {
        rc = mosquitto_connect_async(client, address.host.c_str(), address.port, keepAlive);
    }
    while (rc == MOSQ_ERR_SUCCESS && !m_stopping.load())
        rc = mosquitto_loop(client, kLoopMilliseconds, 1);
    const int error = errno;
    if (m_stopping.load())
        return Problem::None;
    {
        const std::lock_guard lock(m_mutex);
        m_link.connected = false;
        m_link.since = std::time(nullptr);
    }

    // MQTT 3.1.1 brokers answer an MQTT 5 connect with their "unacceptable protocol
    // version" (1), which the library reports as MQTT 5's own code for it.
    if (m_protocol == MQTT_PROTOCOL_V5
        && (m_connackCode == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION || m_connackCode == CONNACK_REFUSED_PROTOCOL_VERSION))
        return Problem::OldProtocol;

    const bool wasUp = m_connackCode == 0;
    const bool v5 = m_protocol == MQTT_PROTOCOL_V5;
    const bool credentialsRefused =
        v5 ? m_connackCode == MQTT_RC_BAD_USERNAME_OR_PASSWORD || m_connackCode == MQTT_RC_NOT_AUTHORIZED
           : m_connackCode == CONNACK_REFUSED_BAD_USERNAME_PASSWORD || m_connackCode == CONNACK_REFUSED_NOT_AUTHORIZED;
    const std::string refusal = m_connackCode <= 0 ? std::string()
                                : v5               ? Phrase(mosquitto_reason_string(m_connackCode))
                                                   : Phrase(mosquitto_connack_string(m_connackCode));
    std::string why;
    Problem problem = Problem::Unreachable;
    if (credentialsRefused) {
        problem = Problem::Credentials;
        why = m_settings.address.user.empty()
                  ? "the broker at " + Broker() + " wants a user name and password (--source mqtt://USER@" + Broker()
                        + "/..., --mqtt-password-file)"
                  : "the broker at " + Broker() + " refused the user name or password for '" + m_settings.address.user
                        + "': " + refusal;
    } else if (m_connackCode > 0) {
        why = "the broker at " + Broker() + " refused the connection: " + refusal;
    } else if (rc == MOSQ_ERR_TLS || (!wasUp && m_libraryError.find("OpenSSL") != std::string::npos)) {
        problem = Problem::Certificate;
        why = "the TLS connection to the broker at " + Broker() + " failed"
              + (m_libraryError.empty() ? std::string() : ": " + TlsReason(m_libraryError))
              + (m_settings.caFile.empty() ? " (checked against the system's CA store; --mqtt-cafile names another CA)"
                                           : " (checked against " + m_settings.caFile + ")");
    } else {
        why = (wasUp ? "lost the connection to the broker at " : "cannot reach the broker at ") + Broker() + ": "
              + EndReason(rc, error, wasUp);
    }
    SetProblem(problem, why);
    return wasUp ? Problem::None : problem;
}

std::string MqttSource::EndReason(int rc, int error, bool wasUp) const
{
    // An MQTT 5 broker may say why it ends the connection ("server shutting down",
    // "session taken over" by a client of the same id, "administrative action").
    if (m_disconnectReason >= 0x80)
        return "the broker ended it: " + Phrase(mosquitto_reason_string(m_disconnectReason));
    const std::string keepAlive = std::to_string(m_settings.keepAliveSeconds) + " s";
    switch (rc) {
    case MOSQ_ERR_KEEPALIVE:
        // Seen when the broker's process hangs or the network between us is gone.
        return wasUp ? "the broker stopped answering (no reply to a ping within " + keepAlive + ")"
                     : "the broker took the connection but did not answer within " + keepAlive;
    case MOSQ_ERR_CONN_LOST: return "the broker closed the connection";
    case MOSQ_ERR_NO_CONN: return "the connection was closed";
    case MOSQ_ERR_ERRNO: return error != 0 ? textinput::ErrorText(error) : "the connection was closed";
    case MOSQ_ERR_EAI:
    case MOSQ_ERR_LOOKUP: return "the host name was not found";
    case MOSQ_ERR_PROTOCOL:
    case MOSQ_ERR_MALFORMED_PACKET:
    case MOSQ_ERR_MALFORMED_UTF8:
    case MOSQ_ERR_DUPLICATE_PROPERTY:
    case MOSQ_ERR_TOPIC_ALIAS_INVALID: return "the broker sent what MQTT does not allow (a protocol error)";
    case MOSQ_ERR_OVERSIZE_PACKET: return "the broker sent a packet larger than temperd takes";
    case MOSQ_ERR_TLS_HANDSHAKE: return "the TLS handshake failed";
    case MOSQ_ERR_NOMEM: return "out of memory";
    case MOSQ_ERR_TIMEOUT: return "timed out";
    case MOSQ_ERR_ADMINISTRATIVE_ACTION: return "the broker's administrator ended it";
    default: break;
    }
    // The library has no text of its own for several of its codes.
    const std::string text = Phrase(mosquitto_strerror(rc));
    return text.empty() || text == "Unknown error" ? "error " + std::to_string(rc) + " of the MQTT library" : text;
}

void MqttSource::OnConnect(struct mosquitto *client, void *self, int code)
{
    auto &source = *static_cast<MqttSource *>(self);
    source.m_connackCode = code;
    if (code != 0)
        return; // the loop ends with the refusal; Connect says why
    {
        const std::lock_guard lock(source.m_mutex);
        source.m_link.connected = true;
        source.m_link.since = std::time(nullptr);
    }
    const int rc = mosquitto_subscribe(client, nullptr, source.m_settings.address.topic.c_str(), 0);
    if (rc != MOSQ_ERR_SUCCESS) {
        source.SetProblem(Problem::Subscription, "cannot subscribe to " + source.m_settings.address.topic + ": "
                                                     + Phrase(mosquitto_strerror(rc)));
        return;
    }
    source.SetProblem(Problem::None, {});
}

void MqttSource::OnSubscribe(struct mosquitto *, void *self, int, int count, const int *granted)
{
    auto &source = *static_cast<MqttSource *>(self);
    // 0x80 and up in place of a granted QoS is the broker's no (an ACL that does not
    // allow it): 0x80 in MQTT 3.1.1, a reason such as 0x87 "not authorized" in MQTT 5.
    if (count >= 1 && granted[0] >= 0x80)
        source.SetProblem(Problem::Subscription, "the broker at " + source.Broker() + " refused the subscription to "
                                                     + source.m_settings.address.topic
                                                     + " (not allowed for this user?)");
}

void MqttSource::OnMessage(struct mosquitto *, void *self, const struct mosquitto_message *message)
{
    auto &source = *static_cast<MqttSource *>(self);
    const std::string_view payload(static_cast<const char *>(message->payload),
                                   static_cast<std::size_t>(std::max(message->payloadlen, 0)));
    MqttPayloadReader::Dropped dropped;
    const auto reading = source.m_reader.Read(payload, std::time(nullptr), message->retain, &dropped);
    {
        const std::lock_guard lock(source.m_mutex);
        if (reading) {
            // The broker's stored copy, handed over again at each reconnection, may be older
            // than a reading already taken: then that one stands. A live message always
            // counts, so a clock set back (an NTP correction) cannot freeze the readings.
            if (!message->retain || !source.m_latest || reading->measuredAt >= source.m_latest->measuredAt)
                source.m_latest = reading;
        } else if (!dropped.kind.empty()) {
            source.m_lastDropped = dropped;
            if (source.m_toldKinds.insert(dropped.kind).second)
                source.m_note += (source.m_note.empty() ? "dropped " : "; dropped ") + dropped.Text();
        }
    }
    if (reading || !dropped.kind.empty())
        source.Wake();
}

void MqttSource::OnDisconnect(struct mosquitto *, void *self, int reason, const mosquitto_property *)
{
    // The library's own codes for a connection it ends are small numbers; a broker's
    // MQTT 5 reasons for ending one are 0x80 and up.
    if (reason >= 0x80)
        static_cast<MqttSource *>(self)->m_disconnectReason = reason;
}

void MqttSource::OnLog(struct mosquitto *, void *self, int level, const char *text)
{
    if (level == MOSQ_LOG_ERR && text != nullptr)
        static_cast<MqttSource *>(self)->m_libraryError = text;
}

} // namespace temperd
