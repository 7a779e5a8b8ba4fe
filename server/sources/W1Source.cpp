/*
 * Reads a 1-Wire thermometer's two-line text. The first line must end in YES, meaning the CRC
 * held, and the second carries t= in thousandths of a degree. Read stamps each reading with the
 * time of the read, and Parse does every check in a fixed order.
 */
#include "W1Source.h"

#include "TextInput.h"

namespace temperd {

W1Source::W1Source(std::string path) : m_path(std::move(path)) {}

std::string W1Source::CheckReadable() const { return textinput::ReadSmallFile(m_path).error; }

SourceResult W1Source::Parse(std::string_view text, std::time_t now)
{
    // Trimming first means a trailing newline does not count as a third line.
    text = textinput::Trim(text);
    if (text.empty())
        return {std::nullopt, "empty read"};
    const auto lineEnd = text.find('\n');
    if (lineEnd == std::string_view::npos)
        return {std::nullopt, "second line missing"};
    const std::string_view crcLine = textinput::Trim(text.substr(0, lineEnd));
    const std::string_view valueLine = textinput::Trim(text.substr(lineEnd + 1));
    if (valueLine.find('\n') != std::string_view::npos)
        return {std::nullopt, "more than two lines"};
    // The line count is checked before the CRC, so a three-line text is refused for its shape
    // whatever its first line says.
    if (!crcLine.ends_with("YES"))
        return {std::nullopt, crcLine.ends_with("NO") ? "CRC check failed" : "CRC line not understood"};
    // rfind takes the last t= on the line, so any earlier t= is ignored.
    const auto marker = valueLine.rfind("t=");
    if (marker == std::string_view::npos)
        return {std::nullopt, "no t= value"};
    const auto milli = textinput::ParseInteger(valueLine.substr(marker + 2));
    if (!milli)
        return {std::nullopt, "t= value is not a number"};
    // A true reading of exactly 85.000 °C cannot be told apart from the power-on value, so it is
    // refused too.
    if (*milli == 85000)
        return {std::nullopt, "power-on value 85000: no conversion took place"};
    if (*milli < -55000 || *milli > 125000)
        return {std::nullopt, "t=" + std::to_string(*milli) + " is outside -55..125 °C"};
    // For example, t=21375 becomes 21.375 °C.
    return {Reading{static_cast<double>(*milli) / 1000.0, now}, {}};
}

SourceResult W1Source::Read(std::time_t now)
{
    const textinput::FileText file = textinput::ReadSmallFile(m_path);
    if (!file.error.empty())
        return {std::nullopt, file.error};
    return Parse(file.text, now);
}

} // namespace temperd
