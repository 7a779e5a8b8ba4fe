/*
 * Reads a number of degrees Celsius from a file written by another program. The reading is stamped
 * with the file's modification time, but never later than now. Parse holds the number and range
 * checks and works on text alone.
 */
#include "ValueFileSource.h"

#include "Reading.h"
#include "ReadingProtocol.h"
#include "TextInput.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace temperd {

ValueFileSource::ValueFileSource(std::string path) : m_path(std::move(path)) {}

std::string ValueFileSource::CheckReadable() const { return textinput::ReadSmallFile(m_path).error; }

SourceResult ValueFileSource::Read(std::time_t now)
{
    struct stat info {};
    // The stat comes first to get the modification time, and a missing file fails here with the
    // errno text.
    if (::stat(m_path.c_str(), &info) != 0)
        return {std::nullopt, textinput::ErrorText(errno)};
    const textinput::FileText file = textinput::ReadSmallFile(m_path);
    if (!file.error.empty())
        return {std::nullopt, file.error};
    // A clock set back, or a file from a machine ahead of ours, must not claim the future.
    return Parse(file.text, std::min<std::time_t>(info.st_mtime, now));
}

SourceResult ValueFileSource::Parse(std::string_view text, std::time_t measuredAt)
{
    const auto celsius = textinput::ParseNumber(text);
    if (!celsius)
        return {std::nullopt, "not a number"};
    // The message echoes the formatted value, so the log shows what was refused.
    if (!IsPlausibleCelsius(*celsius))
        return {std::nullopt, readingprotocol::FormatCelsius(*celsius) + " °C is out of range"};
    return {Reading{*celsius, measuredAt}, {}};
}

} // namespace temperd
