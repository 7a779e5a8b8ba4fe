#pragma once

#include "ReadingProtocol.h"
#include "sources/JsonLinesSource.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace temperd {

struct ServerOptions {
    std::string listenAddress = "0.0.0.0";
    std::uint16_t port = readingprotocol::kServerPort;
    std::string source;
    std::chrono::seconds interval{10};
    unsigned rate = 20; // replies a second to one sender address; 0 = no limit
    std::vector<JsonMatch> matches;
    std::string mqttCaFile;
    std::string mqttPasswordFile;
    std::string field;          // a JSON pointer into each MQTT message
    std::string stateDirectory; // where the history is kept; empty: the user's XDG state folder
    int keepDays = 30;
    std::string httpAddress; // the status page's IPv4 address; empty: no page
    std::uint16_t httpPort = 0;
};

struct ParsedOptions {
    ServerOptions options;
    std::string error; // empty when the command line was good
    bool showHelp = false;
    bool showVersion = false;
};

// The command line after the program name. Both "--name value" and "--name=value".
ParsedOptions ParseServerOptions(const std::vector<std::string> &arguments);

std::string UsageText();

// $XDG_STATE_HOME/temperd, else ~/.local/state/temperd; empty when neither can be named.
std::string DefaultStateDirectory();

} // namespace temperd
