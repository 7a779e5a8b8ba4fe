#include "MqttAddress.h"

#include "TextInput.h"

#include <mosquitto.h>

namespace temperd {

namespace {

constexpr char kPlain[] = "mqtt://";
constexpr char kSecure[] = "mqtts://";

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // OR-ing 0x20 folds ASCII upper case to lower, so 'B' and 'b' both give 11.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

std::optional<std::string> Unescape(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two characters must follow the '%', so a trailing "%4" or "%" fails.
        const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        // %00 is refused because a NUL would cut the text short when it is handed on as a C
        // string.
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        // Steps past the two hex digits; the loop's own increment moves past the '%'.
        i += 2;
    }
    return out;
}

} // namespace

bool MqttAddress::IsMqtt(const std::string &text) { return text.starts_with(kPlain) || text.starts_with(kSecure); }

std::optional<MqttAddress> MqttAddress::Parse(const std::string &text, std::string &error)
{
    const auto fail = [&error](std::string why) -> std::optional<MqttAddress> {
        error = std::move(why) + " (mqtt://[USER@]HOST[:PORT]/TOPIC or mqtts://...)";
        return std::nullopt;
    };
    MqttAddress address;
    address.tls = text.starts_with(kSecure);
    if (!address.tls && !text.starts_with(kPlain))
        return fail("not an MQTT address: '" + text + "'");
    const std::string rest = text.substr(address.tls ? sizeof kSecure - 1 : sizeof kPlain - 1);
    const auto slash = rest.find('/');
    if (slash == std::string::npos || slash + 1 == rest.size())
        return fail("no topic in '" + text + "'");
    std::string authority = rest.substr(0, slash);

    // The last '@' separates the user from the host, so any earlier '@' stays in the user name.
    if (const auto at = authority.rfind('@'); at != std::string::npos) {
        const std::string user = authority.substr(0, at);
        if (user.find(':') != std::string::npos)
            return fail("a password in the address would be seen by every user of this computer; put it in a file "
                        "named by --mqtt-password-file");
        const auto unescaped = Unescape(user);
        if (user.empty() || !unescaped)
            return fail("no user name before '@' or a bad %XX escape in it");
        address.user = *unescaped;
        authority.erase(0, at + 1);
    }

    std::string port;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        // close == 1 means "[]", an empty IPv6 host.
        if (close == std::string::npos || close == 1)
            return fail("an IPv6 address without its closing ']'");
        address.host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':'))
            return fail("unexpected '" + after + "' after the IPv6 address");
        if (!after.empty())
            port = after.substr(1);
    } else {
        const auto colon = authority.find(':');
        address.host = authority.substr(0, colon);
        if (colon != std::string::npos)
            port = authority.substr(colon + 1);
    }
    if (address.host.empty())
        return fail("no broker host in '" + text + "'");
    address.port = address.tls ? 8883 : 1883;
    // A bare trailing colon, as in "host:" or "[::1]:", leaves the port empty, and ParseInteger
    // still checks it so that it is refused.
    if (!port.empty() || authority.ends_with(':')) {
        const auto number = textinput::ParseInteger(port);
        // Only digits pass, so "+80" is refused whatever ParseInteger makes of it.
        if (!number || *number < 1 || *number > 65535 || port.find_first_not_of("0123456789") != std::string::npos)
            return fail("the port must be a number from 1 to 65535, not '" + port + "'");
        address.port = static_cast<std::uint16_t>(*number);
    }

    // Escapes are decoded after the split at the first slash, so %2F in the topic becomes a '/'
    // between levels.
    const auto topic = Unescape(rest.substr(slash + 1));
    if (!topic)
        return fail("a bad %XX escape in the topic");
    // The library's own check: + and # only as whole levels, # only last, valid UTF-8.
    if (mosquitto_sub_topic_check(topic->c_str()) != MOSQ_ERR_SUCCESS
        || mosquitto_validate_utf8(topic->c_str(), static_cast<int>(topic->size())) != MOSQ_ERR_SUCCESS)
        return fail("'" + *topic + "' is not a topic one can subscribe to");
    address.topic = *topic;
    return address;
}

} // namespace temperd
