#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace temperd {

// Where an mqtt source subscribes: mqtt://[USER@]HOST[:PORT]/TOPIC, or mqtts:// for TLS.
// The topic may hold the MQTT wildcards + and #; it and the user name may carry %XX
// escapes (%20 for a blank, which a command line in /etc/default cannot hold otherwise).
// A password is never taken from here: a command line is visible to every user.
struct MqttAddress {
    bool tls = false;
    std::string user;
    std::string host; // without the brackets of an IPv6 address
    std::uint16_t port = 0;
    std::string topic;

    // The address a --source text names; else nothing, and error says why.
    static std::optional<MqttAddress> Parse(const std::string &text, std::string &error);

    // Whether the text starts as an MQTT address does, for telling source kinds apart.
    static bool IsMqtt(const std::string &text);
};

} // namespace temperd
