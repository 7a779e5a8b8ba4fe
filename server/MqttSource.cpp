#include "MqttSource.h"

#include "TextInput.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <mosquitto.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace temperd {

namespace {

// Half a minute without a word from the broker, or a connection attempt that long, and
// the connection is given up and tried anew.
constexpr int kKeepAliveSeconds = 30;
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
    return !m_changed.wait_for(lock, delay, [this] { return m_stopping.load(); });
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

void MqttSource::Run()
{
    struct mosquitto *client = mosquitto_new(nullptr, true, this);
    if (client == nullptr) {
        SetProblem(Problem::Unreachable, "the MQTT library cannot make a client: " + textinput::ErrorText(errno));
        return;
    }
    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(client, OnConnect);
    mosquitto_subscribe_callback_set(client, OnSubscribe);
    mosquitto_message_callback_set(client, OnMessage);
    mosquitto_log_callback_set(client, OnLog);

    std::string setup;
    if (!m_settings.address.user.empty()) {
        std::string password;
        if (!m_settings.passwordFile.empty()) {
            const Secret secret = ReadPasswordFile(m_settings.passwordFile);
            setup = secret.error;
            password = secret.text;
        }
        if (setup.empty()
            && mosquitto_username_pw_set(client, m_settings.address.user.c_str(),
                                         password.empty() ? nullptr : password.c_str())
                   != MOSQ_ERR_SUCCESS)
            setup = "the MQTT library refuses the user name";
        std::fill(password.begin(), password.end(), '\0');
    }
    if (setup.empty() && m_settings.address.tls) {
        // The system's CA store unless a home CA is named; either way the broker's name
        // must match its certificate.
        const int rc = m_settings.caFile.empty()
                           ? mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
                           : mosquitto_tls_set(client, m_settings.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            setup = "TLS cannot be set up: " + Phrase(mosquitto_strerror(rc));
    }
    if (!setup.empty()) {
        SetProblem(Problem::Credentials, setup);
        mosquitto_destroy(client);
        return;
    }

    std::chrono::seconds delay = kFirstDelay;
    for (bool first = true; !m_stopping.load(); first = false) {
        const Problem problem = Connect(client, first);
        if (m_stopping.load())
            break;
        if (problem == Problem::None)
            delay = kFirstDelay; // it was up: a lost connection starts the delays afresh
        const bool needsAPerson = problem == Problem::Credentials || problem == Problem::Certificate;
        if (!Sleep(needsAPerson ? kLongestDelay : delay))
            break;
        if (!needsAPerson)
            delay = std::min(delay * 2, kLongestDelay);
    }
    mosquitto_disconnect(client);
    mosquitto_destroy(client);
}

MqttSource::Problem MqttSource::Connect(struct mosquitto *client, bool first)
{
    m_connackCode = -1;
    m_libraryError.clear();
    errno = 0;
    int rc = first ? mosquitto_connect_async(client, m_settings.address.host.c_str(), m_settings.address.port,
                                             kKeepAliveSeconds)
                   : mosquitto_reconnect_async(client);
    while (rc == MOSQ_ERR_SUCCESS && !m_stopping.load())
        rc = mosquitto_loop(client, kLoopMilliseconds, 1);
    const int error = errno;
    if (m_stopping.load())
        return Problem::None;

    const bool wasUp = m_connackCode == 0;
    std::string why;
    Problem problem = Problem::Unreachable;
    if (m_connackCode == 4 || m_connackCode == 5) {
        problem = Problem::Credentials;
        why = m_settings.address.user.empty()
                  ? "the broker at " + Broker() + " wants a user name and password (--source mqtt://USER@" + Broker()
                        + "/..., --mqtt-password-file)"
                  : "the broker at " + Broker() + " refused the user name or password for '" + m_settings.address.user
                        + "': " + Phrase(mosquitto_connack_string(m_connackCode));
    } else if (m_connackCode > 0) {
        why =
            "the broker at " + Broker() + " refused the connection: " + Phrase(mosquitto_connack_string(m_connackCode));
    } else if (rc == MOSQ_ERR_TLS || (!wasUp && m_libraryError.find("OpenSSL") != std::string::npos)) {
        problem = Problem::Certificate;
        why = "the TLS connection to the broker at " + Broker() + " failed"
              + (m_libraryError.empty() ? std::string() : ": " + TlsReason(m_libraryError))
              + (m_settings.caFile.empty() ? " (checked against the system's CA store; --mqtt-cafile names another CA)"
                                           : " (checked against " + m_settings.caFile + ")");
    } else {
        std::string reason = rc == MOSQ_ERR_ERRNO && error != 0 ? textinput::ErrorText(error)
                             : rc == MOSQ_ERR_EAI               ? "the host name was not found"
                                                                : Phrase(mosquitto_strerror(rc));
        why = (wasUp ? "lost the connection to the broker at " : "cannot reach the broker at ") + Broker() + ": "
              + reason;
    }
    SetProblem(problem, why);
    return wasUp ? Problem::None : problem;
}

void MqttSource::OnConnect(struct mosquitto *client, void *self, int code)
{
    auto &source = *static_cast<MqttSource *>(self);
    source.m_connackCode = code;
    if (code != 0)
        return; // the loop ends with the refusal; Connect says why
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
    // 0x80 in place of a granted QoS is the broker's no (an ACL that does not allow it).
    if (count >= 1 && granted[0] == 0x80)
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

void MqttSource::OnLog(struct mosquitto *, void *self, int level, const char *text)
{
    if (level == MOSQ_LOG_ERR && text != nullptr)
        static_cast<MqttSource *>(self)->m_libraryError = text;
}

} // namespace temperd
