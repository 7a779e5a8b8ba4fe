/*
 * Reads a file of integer millidegrees each interval and turns its text into a Celsius reading
 * stamped with the read time. CheckReadable and Read share ReadSmallFile's error, so a failing
 * check and a failing read report the same text.
 */
#include "HwmonSource.h"

#include "Reading.h"
#include "ReadingProtocol.h"
#include "TextInput.h"

namespace temperd {

HwmonSource::HwmonSource(std::string path) : m_path(std::move(path)) {}

std::string HwmonSource::CheckReadable() const { return textinput::ReadSmallFile(m_path).error; }

SourceResult HwmonSource::Read(std::time_t now)
{
    const textinput::FileText file = textinput::ReadSmallFile(m_path);
    if (!file.error.empty())
        return {std::nullopt, file.error};
    return Parse(file.text, now);
}

SourceResult HwmonSource::Parse(std::string_view text, std::time_t now)
{
    if (textinput::Trim(text).empty())
        return {std::nullopt, "empty read"};
    const auto milli = textinput::ParseInteger(text);
    if (!milli)
        return {std::nullopt, "not an integer of millidegrees"};
    // For example, 23500 becomes 23.5 °C and -1250 becomes -1.25 °C.
    const double celsius = static_cast<double>(*milli) / 1000.0;
    if (!IsPlausibleCelsius(celsius))
        return {std::nullopt, readingprotocol::FormatCelsius(celsius) + " °C is out of range"};
    return {Reading{celsius, now}, {}};
}

} // namespace temperd
