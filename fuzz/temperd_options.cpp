// temperd's command line, split into arguments at NUL bytes.
#include "ServerOptions.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> arguments;
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    arguments.push_back(word);
    const temperd::ParsedOptions parsed = temperd::ParseServerOptions(arguments);
    if (parsed.error.empty() && !parsed.showHelp && !parsed.showVersion && parsed.options.source.empty())
        __builtin_trap(); // a command line without a source is never good
    return 0;
}
