// The saver's command line: the input split into arguments at NUL bytes, the first
// being $XSCREENSAVER_WINDOW.
#include "CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> words;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = bytes.find('\0', start);
        words.emplace_back(bytes.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    const std::string window = words.front();
    words.erase(words.begin());
    const commandline::Options options = commandline::Parse(words, window);
    // A window is named exactly when the parse went right, and never both.
    if (options.windowId != 0 && !options.error.empty())
        __builtin_trap();
    commandline::PreviewParentOf(commandline::ArgumentText(words));
    return 0;
}
