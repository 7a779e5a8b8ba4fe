#include "ServerOptions.h"

#include "SourceFactory.h"
#include "TextInput.h"

#include <arpa/inet.h>

namespace temperd {

namespace {

bool InRange(const std::string &text, long long low, long long high, long long &value)
{
    const auto number = TextInput::ParseInteger(text);
    if (!number || *number < low || *number > high || TextInput::Trim(text) != text)
        return false;
    value = *number;
    return true;
}

std::string Apply(ServerOptions &options, const std::string &name, const std::string &value)
{
    long long number = 0;
    if (name == "--listen") {
        in_addr address{};
        if (::inet_pton(AF_INET, value.c_str(), &address) != 1)
            return "--listen wants an IPv4 address such as 127.0.0.1, not '" + value + "'";
        options.listenAddress = value;
    } else if (name == "--port") {
        if (!InRange(value, 1, 65535, number))
            return "--port wants a number from 1 to 65535, not '" + value + "'";
        options.port = static_cast<std::uint16_t>(number);
    } else if (name == "--source") {
        const std::string problem = SourceFactory::CheckSourceName(value);
        if (!problem.empty())
            return problem;
        options.source = value;
    } else if (name == "--interval") {
        if (!InRange(value, 1, 86400, number))
            return "--interval wants whole seconds from 1 to 86400, not '" + value + "'";
        options.interval = std::chrono::seconds(number);
    } else if (name == "--rate") {
        if (!InRange(value, 0, 1000000, number))
            return "--rate wants a number of replies a second from 0 (no limit) to 1000000, not '" + value + "'";
        options.rate = static_cast<unsigned>(number);
    } else if (name == "--match") {
        const auto equals = value.find('=');
        if (equals == std::string::npos || equals == 0)
            return "--match wants KEY=VALUE, such as model=Acurite-Tower or id=1234, not '" + value + "'";
        options.matches.push_back({value.substr(0, equals), value.substr(equals + 1)});
    } else {
        return "unknown option '" + name + "'";
    }
    return {};
}

}  // namespace

ParsedOptions ParseServerOptions(const std::vector<std::string> &arguments)
{
    ParsedOptions parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (argument == "-h" || argument == "--help") {
            parsed.showHelp = true;
            return parsed;
        }
        if (argument == "--version") {
            parsed.showVersion = true;
            return parsed;
        }
        if (!argument.starts_with("--")) {
            parsed.error = "unexpected argument '" + argument + "'";
            return parsed;
        }
        std::string name = argument;
        std::string value;
        if (const auto equals = argument.find('='); equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            parsed.error = argument == "--listen" || argument == "--port" || argument == "--source" ||
                                   argument == "--interval" || argument == "--rate" || argument == "--match"
                               ? argument + " needs a value"
                               : "unknown option '" + argument + "'";
            return parsed;
        }
        parsed.error = Apply(parsed.options, name, value);
        if (!parsed.error.empty())
            return parsed;
    }
    if (parsed.options.source.empty()) {
        parsed.error = "--source is required (sim, value:PATH, w1:PATH, hwmon:PATH, json:PATH, json:- or exec:COMMAND)";
    } else if (!parsed.options.matches.empty() && !parsed.options.source.starts_with("json:")) {
        parsed.error = "--match only applies to a json: source";
    }
    return parsed;
}

std::string UsageText()
{
    return "Usage: temperd --source SOURCE [--listen ADDR] [--port PORT] [--interval SECONDS]\n"
           "               [--rate N] [--match KEY=VALUE]...\n"
           "Answers the Nivalis screen saver's UDP requests with the latest outdoor reading.\n"
           "\n"
           "  --source SOURCE      where readings come from:\n"
           "      sim                a simulated outdoor day\n"
           "      value:PATH         a file holding a number in degrees Celsius\n"
           "      w1:PATH            a DS18B20 w1_slave file of the w1_therm driver\n"
           "      hwmon:PATH         a file holding millidegrees (temp*_input, w1 temperature)\n"
           "      json:PATH, json:-  JSON lines as from rtl_433 -F json (file or standard input)\n"
           "      exec:COMMAND       a command printing degrees Celsius, run without a shell\n"
           "  --listen ADDR        IPv4 address to listen on (default: all, 0.0.0.0)\n"
           "  --port PORT          UDP port (default 25002)\n"
           "  --interval SECONDS   how often the source is read (default 10)\n"
           "  --rate N             most replies a second to one sender address (default 20, 0: no limit)\n"
           "  --match KEY=VALUE    json: use only lines whose KEY is VALUE (repeatable)\n"
           "  --help, --version\n";
}

}  // namespace temperd
