#include "CommandLine.h"

#include <limits>
#include <string>

namespace commandline {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Blanks as the command line and the environment may carry them around a number.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Reads "0x" hex or decimal (with an optional sign and fraction) at the start of text;
// the fraction is dropped. Sets *consumed to the characters used; nothing on no number
// or on overflow of 64 bits.
std::optional<std::int64_t> LeadingInteger(std::string_view text, int *consumed)
{
    int i = 0;
    const int n = static_cast<int>(text.size());
    if (n - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        std::int64_t value = 0;
        int j = i + 2;
        for (; j < n; ++j) {
            const int digit = HexDigit(text[j]);
            if (digit < 0)
                break;
            if (value > (std::numeric_limits<std::int64_t>::max() >> 4))
                return std::nullopt;
            value = value * 16 + digit;
        }
        if (j > i + 2) {
            *consumed = j;
            return value;
        }
    }
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    const int digitsStart = i;
    std::int64_t value = 0;
    for (; i < n && IsDigit(text[i]); ++i) {
        if (value > std::numeric_limits<std::int64_t>::max() / 10 - 9)
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    if (i == digitsStart)
        return std::nullopt;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i]))
            ++i;
    }
    *consumed = i;
    return negative ? -value : value;
}

bool IsOption(std::string_view argument, std::string_view name)
{
    // xscreensaver takes its options with one dash or two.
    if (argument.starts_with("--"))
        argument.remove_prefix(2);
    else if (argument.starts_with('-'))
        argument.remove_prefix(1);
    else
        return false;
    return argument == name;
}

} // namespace

std::string ArgumentText(const std::vector<std::string> &arguments)
{
    std::string text;
    for (const std::string &argument : arguments) {
        if (&argument != &arguments.front())
            text += ' ';
        text += argument;
    }
    return text;
}

std::optional<std::uint32_t> ParseWindowId(std::string_view text)
{
    const std::string_view trimmed = Trimmed(text);
    if (trimmed.empty() || trimmed[0] == '-' || trimmed[0] == '+')
        return std::nullopt;
    int consumed = 0;
    const std::optional<std::int64_t> value = LeadingInteger(trimmed, &consumed);
    if (!value || consumed != static_cast<int>(trimmed.size()) || trimmed.find('.') != std::string_view::npos)
        return std::nullopt;
    if (*value <= 0 || *value > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::int32_t PreviewParentOf(std::string_view argumentText)
{
    if (argumentText.size() <= 3)
        return 0;
    std::string_view rest = argumentText.substr(3);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    int consumed = 0;
    const std::optional<std::int64_t> value = LeadingInteger(rest, &consumed);
    if (!value || *value < std::numeric_limits<std::int32_t>::min()
        || *value > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(*value);
}

Options Parse(const std::vector<std::string> &arguments, std::string_view xscreensaverWindow)
{
    Options options;
    // Taken only as the whole first argument, so every command line a host or the
    // Windows side has ever used keeps its meaning ("/s --help" runs full screen).
    if (!arguments.empty() && arguments.front() == "--help") {
        options.info = InfoRequest::Help;
        return options;
    }
    if (!arguments.empty() && arguments.front() == "--version") {
        options.info = InfoRequest::Version;
        return options;
    }
    const std::string text = ArgumentText(arguments);
    options.previewParent = PreviewParentOf(text);

    auto hostWindow = [&options](std::string_view idText, std::string_view origin) {
        options.mode = RunMode::Preview;
        options.hostRun = true;
        if (const auto id = ParseWindowId(idText))
            options.windowId = *id;
        else
            options.error = std::string(origin) + ": " + Quoted(idText) + " is not a window id (decimal or 0x-hex)";
    };

    // -window-id wins over -root, and both over the Windows switches.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (IsOption(arguments[i], "window-id")) {
            if (i + 1 < arguments.size())
                hostWindow(arguments[i + 1], arguments[i]);
            else {
                options.mode = RunMode::Preview;
                options.hostRun = true;
                options.error = arguments[i] + " needs a window id";
            }
            return options;
        }
    }
    for (const std::string &argument : arguments) {
        if (IsOption(argument, "root")) {
            if (!Trimmed(xscreensaverWindow).empty()) {
                hostWindow(xscreensaverWindow, "XSCREENSAVER_WINDOW");
            } else {
                options.mode = RunMode::Preview;
                options.hostRun = true;
                options.rootWindow = true;
            }
            return options;
        }
    }

    // Windows hosts write the switches in either case ("/S", "/p", "/C:1234").
    std::string head = text.substr(0, 2);
    for (char &c : head)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (head == "/s")
        return options;
    if (head == "/c") {
        options.mode = RunMode::Settings;
        return options;
    }
    if (head == "/p") {
        options.mode = RunMode::Preview;
        // "/p 1234" from the Linux hosts' habit, "/p:1234" as Windows writes it too.
        if (const auto id = text.size() > 3 ? ParseWindowId(std::string_view(text).substr(3)) : std::nullopt)
            options.windowId = *id;
        else
            options.error = "/p needs the id of the window to draw in (decimal or 0x-hex), got "
                            + Quoted(Trimmed(std::string_view(text).substr(2)));
        return options;
    }
    // xfce4- and mate-screensaver name their window only through the environment.
    if (!Trimmed(xscreensaverWindow).empty())
        hostWindow(xscreensaverWindow, "XSCREENSAVER_WINDOW");
    return options;
}

} // namespace commandline
