#include "ServerOptions.h"

#include "sources/MqttAddress.h"
#include "sources/MqttPayloadReader.h"
#include "sources/SourceFactory.h"
#include "TextInput.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <getopt.h>
#include <mutex>

namespace temperd {

namespace {

bool InRange(const std::string &text, long long low, long long high, long long &value)
{
    const auto number = textinput::ParseInteger(text);
    if (!number || *number < low || *number > high || textinput::Trim(text) != text)
        return false;
    value = *number;
    return true;
}

// One option: its name, its value in the usage text (none for a switch), what it does,
// and how its value is taken into the options (an error text when it cannot be).
struct OptionEntry {
    const char *name;
    const char *value;
    const char *help;
    std::string (*apply)(ServerOptions &options, const std::string &value);
};

constexpr char kSourceHelp[] = "where readings come from:\n"
                               "    sim                a simulated outdoor day\n"
                               "    value:PATH         a file holding a number in degrees Celsius\n"
                               "    w1:PATH            a DS18B20 w1_slave file of the w1_therm driver\n"
                               "    hwmon:PATH         a file holding millidegrees (temp*_input, w1 temperature)\n"
                               "    json:PATH, json:-  JSON lines as from rtl_433 -F json (file or standard input)\n"
                               "    exec:COMMAND       a command printing degrees Celsius, run without a shell\n"
                               "    mqtt://[USER@]HOST[:PORT]/TOPIC\n"
                               "                       messages of an MQTT topic: a number, Zigbee2MQTT,\n"
                               "                       Tasmota or rtl_433 JSON (mqtts:// for TLS)";

const OptionEntry kOptions[] = {
    {"source", "SOURCE", kSourceHelp,
     [](ServerOptions &options, const std::string &value) {
         std::string problem = sourcefactory::CheckSourceName(value);
         if (problem.empty())
             options.source = value;
         return problem;
     }},
    {"listen", "ADDR", "IPv4 address to listen on (default: all, 0.0.0.0)",
     [](ServerOptions &options, const std::string &value) -> std::string {
         in_addr address{};
         if (::inet_pton(AF_INET, value.c_str(), &address) != 1)
             return "--listen wants an IPv4 address such as 127.0.0.1, not '" + value + "'";
         options.listenAddress = value;
         return {};
     }},
    {"port", "PORT", "UDP port (default 25002)",
     [](ServerOptions &options, const std::string &value) -> std::string {
         long long number = 0;
         if (!InRange(value, 1, 65535, number))
             return "--port wants a number from 1 to 65535, not '" + value + "'";
         options.port = static_cast<std::uint16_t>(number);
         return {};
     }},
    {"interval", "SECONDS", "how often the source is read (default 10)",
     [](ServerOptions &options, const std::string &value) -> std::string {
         long long number = 0;
         if (!InRange(value, 1, 86400, number))
             return "--interval wants whole seconds from 1 to 86400, not '" + value + "'";
         options.interval = std::chrono::seconds(number);
         return {};
     }},
    {"rate", "N", "most replies a second to one sender address (default 20, 0: no limit)",
     [](ServerOptions &options, const std::string &value) -> std::string {
         long long number = 0;
         if (!InRange(value, 0, 1000000, number))
             return "--rate wants a number of replies a second from 0 (no limit) to 1000000, not '" + value + "'";
         options.rate = static_cast<unsigned>(number);
         return {};
     }},
    {"match", "KEY=VALUE", "json:, mqtt: use only lines whose KEY is VALUE (repeatable)",
     [](ServerOptions &options, const std::string &value) -> std::string {
         const auto equals = value.find('=');
         if (equals == std::string::npos || equals == 0)
             return "--match wants KEY=VALUE, such as model=Acurite-Tower or id=1234, not '" + value + "'";
         options.matches.push_back({value.substr(0, equals), value.substr(equals + 1)});
         return {};
     }},
    {"field", "POINTER", "mqtt: JSON pointer to the temperature, e.g. /DS18B20-2/Temperature",
     [](ServerOptions &options, const std::string &value) {
         std::string problem = MqttPayloadReader::CheckField(value);
         if (problem.empty())
             options.field = value;
         return problem;
     }},
    {"mqtt-password-file", "FILE",
     "mqtt: the password of USER, on the first line of a file only its owner may read or write",
     [](ServerOptions &options, const std::string &value) -> std::string {
         options.mqttPasswordFile = value;
         return value.empty() ? "--mqtt-password-file needs a file name" : "";
     }},
    {"mqtt-cafile", "FILE", "mqtts: the CA certificate (PEM) of the broker's (default: the system's CAs)",
     [](ServerOptions &options, const std::string &value) -> std::string {
         options.mqttCaFile = value;
         return value.empty() ? "--mqtt-cafile needs a file name" : "";
     }},
    {"state-dir", "DIR",
     "where the history of readings is kept (default $XDG_STATE_HOME/temperd or ~/.local/state/temperd)",
     [](ServerOptions &options, const std::string &value) -> std::string {
         options.stateDirectory = value;
         return value.empty() ? "--state-dir needs a folder name" : "";
     }},
    {"keep-days", "N", "days of history kept (default 30)",
     [](ServerOptions &options, const std::string &value) -> std::string {
         long long number = 0;
         if (!InRange(value, 1, 3660, number))
             return "--keep-days wants a number of days from 1 to 3660, not '" + value + "'";
         options.keepDays = static_cast<int>(number);
         return {};
     }},
    {"http", "ADDR:PORT", "serve the status page there, e.g. 127.0.0.1:8080 or 0.0.0.0:8080 (default: none)",
     [](ServerOptions &options, const std::string &value) -> std::string {
         const std::string problem =
             "--http wants an IPv4 address and a port such as 127.0.0.1:8080, not '" + value + "'";
         const auto colon = value.rfind(':');
         if (colon == std::string::npos)
             return problem;
         in_addr address{};
         long long port = 0;
         if (::inet_pton(AF_INET, value.substr(0, colon).c_str(), &address) != 1
             || !InRange(value.substr(colon + 1), 1, 65535, port))
             return problem;
         options.httpAddress = value.substr(0, colon);
         options.httpPort = static_cast<std::uint16_t>(port);
         return {};
     }},
    {"help", nullptr, "show this help and exit", nullptr},
    {"version", nullptr, "show the version and exit", nullptr},
};
constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];
constexpr int kHelpIndex = kOptionCount - 2;
constexpr int kVersionIndex = kOptionCount - 1;

// Options that belong to one kind of source, given with another.
std::string CheckCombination(const ServerOptions &options)
{
    const bool json = options.source.starts_with("json:");
    const bool mqtt = MqttAddress::IsMqtt(options.source);
    if (!options.matches.empty() && !json && !mqtt)
        return "--match only applies to a json: or mqtt: source";
    if (!mqtt && !options.field.empty())
        return "--field only applies to an mqtt: source";
    if (!mqtt && !options.mqttPasswordFile.empty())
        return "--mqtt-password-file only applies to an mqtt: source";
    if (!options.mqttCaFile.empty() && !options.source.starts_with("mqtts://"))
        return "--mqtt-cafile only applies to an mqtts:// source";
    if (!options.mqttPasswordFile.empty()) {
        std::string error;
        const auto address = MqttAddress::Parse(options.source, error);
        if (address && address->user.empty())
            return "--mqtt-password-file needs the user name in the address: mqtt://USER@HOST/TOPIC";
    }
    return {};
}

// getopt_long keeps its place in globals.
std::mutex getoptMutex;

} // namespace

ParsedOptions ParseServerOptions(const std::vector<std::string> &arguments)
{
    ParsedOptions parsed;
    std::vector<option> longOptions;
    for (int i = 0; i < kOptionCount; ++i)
        longOptions.push_back({kOptions[i].name, kOptions[i].value ? required_argument : no_argument, nullptr, i});
    longOptions.push_back({nullptr, 0, nullptr, 0});

    std::vector<std::string> words{"temperd"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    const std::lock_guard lock(getoptMutex);
    optind = 0; // start afresh, as glibc takes it
    opterr = 0; // the errors are said our way
    // "+": options end at the first word that is none; ":": a missing value is told apart.
    for (int found; (found = ::getopt_long(argc, argv.data(), "+:h", longOptions.data(), nullptr)) != -1;) {
        if (found == 'h' || found == kHelpIndex) {
            parsed.showHelp = true;
            return parsed;
        }
        if (found == kVersionIndex) {
            parsed.showVersion = true;
            return parsed;
        }
        if (found == ':') {
            parsed.error = std::string(argv[optind - 1]) + " needs a value";
            return parsed;
        }
        if (found == '?') {
            std::string word = argv[optind - 1];
            if (optopt != 0 && !word.starts_with("--"))
                word = std::string("-") + static_cast<char>(optopt);
            parsed.error = "unknown option '" + word.substr(0, word.find('=')) + "'";
            return parsed;
        }
        parsed.error = kOptions[found].apply(parsed.options, optarg);
        if (!parsed.error.empty())
            return parsed;
    }
    if (optind < argc) {
        parsed.error = "unexpected argument '" + words[static_cast<std::size_t>(optind)] + "'";
    } else if (parsed.options.source.empty()) {
        parsed.error = "--source is required (sim, value:PATH, w1:PATH, hwmon:PATH, json:PATH, json:-, exec:COMMAND "
                       "or mqtt://HOST/TOPIC)";
    } else {
        parsed.error = CheckCombination(parsed.options);
    }
    return parsed;
}

std::string DefaultStateDirectory()
{
    // Only absolute folders count, as the XDG rules say: a relative one would depend on
    // where the server happened to be started.
    const char *state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/temperd";
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state/temperd";
    return {};
}

std::string UsageText()
{
    std::string text = "Usage: temperd --source SOURCE [OPTION]...\n"
                       "Answers the Nivalis screen saver's UDP requests with the latest outdoor reading.\n\n";
    for (const OptionEntry &option : kOptions) {
        std::string head = std::string("  --") + option.name + (option.value ? std::string(" ") + option.value : "");
        head.resize(std::max<std::size_t>(head.size() + 2, 23), ' ');
        std::string help = option.help;
        for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
            help.insert(at + 1, 23 - 4, ' ');
        text += head + help + "\n";
    }
    return text;
}

} // namespace temperd
