#pragma once

#include "ServerOptions.h"
#include "Source.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// Turns a --source text ("sim", "w1:PATH", ...) into the source it names.
namespace temperd::sourcefactory {

// Empty when the text names a known kind of source with what it needs, else why not.
std::string CheckSourceName(const std::string &name);

// The source that options accepted by ParseServerOptions name. The interval bounds a
// command's run time.
std::unique_ptr<Source> Make(const ServerOptions &options);

} // namespace temperd::sourcefactory
