/*
 * Turns a --source text into a Source. CheckSourceName gives an empty text when the name will do,
 * else the reason why not. Make builds the matching source from the server options. Both test for
 * an MQTT address first and only then split the text at its first colon into a kind and an
 * argument. Make gives nullptr for any text it cannot build, so callers are expected to check the
 * name beforehand.
 */
#include "SourceFactory.h"

#include "ExecSource.h"
#include "HwmonSource.h"
#include "MqttSource.h"
#include "SimSource.h"
#include "TextInput.h"
#include "ValueFileSource.h"
#include "W1Source.h"

#include <algorithm>

namespace temperd::sourcefactory {

namespace {

struct SourceParts {
    std::string kind;
    std::string argument;
};

// Only the first colon splits, so the argument keeps any colons of its own: "exec:/bin/x a:b"
// gives kind "exec" and argument "/bin/x a:b". A text without a colon is all kind, with an empty
// argument.
SourceParts Split(const std::string &name)
{
    const auto colon = name.find(':');
    if (colon == std::string::npos)
        return {name, {}};
    return {name.substr(0, colon), name.substr(colon + 1)};
}

} // namespace

std::string CheckSourceName(const std::string &name)
{
    // This comes before Split because an MQTT address holds a colon of its own and would otherwise
    // be split into an unknown kind.
    if (MqttAddress::IsMqtt(name)) {
        std::string error;
        MqttAddress::Parse(name, error);
        return error;
    }
    const SourceParts parts = Split(name);
    if (parts.kind == "sim")
        return name == "sim" ? std::string() : "sim takes no argument";
    if (parts.kind == "value" || parts.kind == "w1" || parts.kind == "hwmon" || parts.kind == "json") {
        if (parts.argument.empty())
            return parts.kind + ": needs a path, as in " + parts.kind + ":/path/to/file";
        return {};
    }
    if (parts.kind == "exec") {
        // An argument that splits into no words at all counts as no command.
        if (ExecSource::SplitArguments(parts.argument).empty())
            return "exec: needs a command, as in exec:/usr/local/bin/read-thermometer --celsius";
        return {};
    }
    return "unknown source '" + name
           + "' (sim, value:PATH, w1:PATH, hwmon:PATH, json:PATH, json:-, exec:COMMAND or mqtt://HOST/TOPIC)";
}

std::unique_ptr<Source> Make(const ServerOptions &options)
{
    const std::string &name = options.source;
    if (MqttAddress::IsMqtt(name)) {
        std::string error;
        const auto address = MqttAddress::Parse(name, error);
        // The parse error is not passed on here; a bad address just yields no source.
        if (!address)
            return nullptr;
        return std::make_unique<MqttSource>(
            MqttSettings{name, *address, options.mqttCaFile, options.mqttPasswordFile, options.field, options.matches});
    }
    const SourceParts parts = Split(name);
    if (parts.kind == "sim")
        return std::make_unique<SimSource>();
    if (parts.kind == "value")
        return std::make_unique<ValueFileSource>(parts.argument);
    if (parts.kind == "w1")
        return std::make_unique<W1Source>(parts.argument);
    if (parts.kind == "hwmon")
        return std::make_unique<HwmonSource>(parts.argument);
    if (parts.kind == "json")
        return std::make_unique<JsonLinesSource>(parts.argument, options.matches);
    if (parts.kind == "exec") {
        // A command may take up to one interval, but never holds readings up for more
        // than a minute.
        const auto timeout = std::min<std::chrono::seconds>(options.interval, std::chrono::seconds(60));
        return std::make_unique<ExecSource>(parts.argument, timeout);
    }
    return nullptr;
}

} // namespace temperd::sourcefactory
