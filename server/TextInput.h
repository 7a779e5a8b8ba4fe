#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Strict reading of the small texts that thermometers leave in files and pipes.
namespace temperd::textinput {

// Text without leading and trailing ASCII blanks, tabs and line ends.
std::string_view Trim(std::string_view text);

// A decimal number making up the whole (trimmed) text: optional sign, digits, optional
// fraction and exponent. Infinities, NaN, hex and trailing words are refused.
std::optional<double> ParseNumber(std::string_view text);

// An integer making up the whole (trimmed) text, with an optional sign.
std::optional<long long> ParseInteger(std::string_view text);

struct FileText {
    std::string text;
    std::string error; // empty on success
};

// Reads a small file whole. Files longer than limit bytes are an error, not cut short:
// a thermometer file that big is not the file that was meant.
FileText ReadSmallFile(const std::string &path, std::size_t limit = 4096);

// The same through a descriptor that is already open, read from where it stands, for a
// file whose checks were made on that very descriptor. The caller closes it.
FileText ReadSmallFd(int fd, std::size_t limit = 4096);

// The system's text for an errno value.
std::string ErrorText(int error);

} // namespace temperd::textinput
