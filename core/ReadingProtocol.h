#pragma once

#include "DateTime.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The saver's poll and the reading server's answer, as bytes on the wire. Both sides
// build on this one definition: the savers write the request and read the reply, temperd
// checks the request and writes the reply. Plain C++ without Qt, so temperd links it.
namespace readingprotocol {

inline constexpr std::uint16_t kServerPort = 25002;

// The request: "tx", the program's tag, the version "d.dd" and one check byte.
inline constexpr std::string_view kTagNivalis = "Scr_A ";
inline constexpr std::string_view kTagNivalisX = "Scr_X ";
inline constexpr std::size_t kRequestSize = 13;

// The reply: «DD.MM.YYYY HH:MM:SS T», 18 to 30 bytes.
inline constexpr std::size_t kReplyMinBytes = 18;
inline constexpr std::size_t kReplyMaxBytes = 30;

std::string VersionText(int major, int minor); // "1.06"
// The check byte of a request body (tag and version, without "tx"): the byte sum
// modulo 256.
unsigned char ChecksumChar(std::string_view body);
// "tx" + tag + version + check byte, as the bytes that go out.
std::string RequestText(std::string_view tag, int major, int minor);
// A request of exactly 13 bytes whose version reads "d.dd" and whose check byte fits.
bool IsValidRequest(std::string_view datagram);

// The temperature with one decimal, rounded half to even, never "-0.0". Values too large
// for that (no thermometer's) are written in exponent form, as in "1e+22".
std::string FormatCelsius(double celsius);
// The reply for a reading taken at the given local date and time. Empty when it cannot
// be written in a form the saver accepts: a year of other than four digits, a
// temperature that is not finite or makes the text longer than 30 bytes.
std::string FormatReply(const CalendarDate &date, const ClockTime &time, double celsius);

// A datagram of 0 or more than 30 bytes is not read as a reply.
bool ShouldReadReply(std::int64_t bytesTotal);

// What a read datagram holds. The fields are converted in the order date, time,
// temperature and the first failure stops the rest, so a reply may carry the date alone.
struct ReplyResult {
    std::optional<CalendarDate> date;
    std::optional<ClockTime> clock;
    std::optional<double> temperature;
    bool Complete() const { return date && clock && temperature; }
};

// Parses a datagram of 1 to 30 bytes, one character per byte: the date field ends at
// the first blank, which must come after at least 10 characters; the time field at the
// next one, at least 16 characters in; the rest starts with the temperature.
ReplyResult ParseReply(std::string_view datagram);

// The reply's own field formats, whatever the user's locale: day.month.year with a
// four-digit year ("07.12.2012"), hours:minutes[:seconds] on the 24-hour clock.
std::optional<CalendarDate> ReplyDate(std::string_view field);
std::optional<ClockTime> ReplyTime(std::string_view field);

} // namespace readingprotocol
