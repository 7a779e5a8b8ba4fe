#pragma once

#include "Reading.h"

#include <optional>
#include <string>
#include <string_view>

namespace temperd::ReadingProtocol {

// The saver's request: "tx", a six-character tag, a version "d.dd" and a check byte that
// is the sum of bytes 2..11 modulo 256. Exactly 13 bytes.
constexpr std::size_t RequestSize = 13;

// The saver accepts replies of 18 to 30 bytes and nothing else.
constexpr std::size_t MinReplySize = 18;
constexpr std::size_t MaxReplySize = 30;

// Readings outside this range are refused by every source: no outdoor thermometer shows
// them, and keeping them out keeps every reply within the size the saver accepts.
constexpr double LowestCelsius = -100.0;
constexpr double HighestCelsius = 150.0;

bool IsValidRequest(std::string_view datagram);

// The check byte of a request body (tag and version, without "tx").
unsigned char CheckByte(std::string_view body);

// «DD.MM.YYYY HH:MM:SS T» in the local time of the measurement, T in degrees Celsius with
// one decimal, "-" for negatives and no "+". Empty when the reading cannot be written in a
// form the saver accepts (a date outside the four-digit years, a temperature out of range).
std::string FormatReply(const Reading &reading);

// The temperature with one decimal, rounded half to even, never "-0.0". Values too large
// for that (no thermometer's) are written in exponent form, as in "1e+22".
std::string FormatCelsius(double celsius);

bool IsPlausibleCelsius(double celsius);

} // namespace temperd::ReadingProtocol
