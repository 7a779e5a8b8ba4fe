#pragma once

#include "DateTime.h"
#include "LocaleInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class ServerDirectory;
class SettingsStore;
struct FontObject;
struct SaverState;

// The saver's plain routines: how settings texts become values and back and the texts
// the label shows (the poll request and the reply are in ReadingProtocol.h). Nothing here
// touches a widget, a timer, a socket or the process's locale, so the window code stays
// thin and all of it is testable on any system. Texts are UTF-8.
namespace mPublic {

// ---- Reading the settings texts -------------------------------------------------
// Every reader returns nothing when the text does not convert or the value does not fit
// its type; the caller then falls back to the key's default.

// The number at the start of a text: blanks skipped, optional sign, digits, an optional
// "." and fraction, an optional exponent; reading stops at the first character that
// cannot continue it. A text without such a number gives 0.
double LeadingNumber(std::string_view text);

std::optional<std::int16_t> LeadInt16(std::string_view text);
std::optional<std::int32_t> LeadInt32(std::string_view text);
std::optional<double> LeadReal(std::string_view text); // nothing when not finite

// The whole text must be a number in the locale's format: its digits or ASCII ones, its
// signs, decimal separator and exponent, digit groups of three, direction marks ignored.
std::optional<std::int16_t> LocInt16(std::string_view text, const LocaleInfo &locale);
std::optional<std::int32_t> LocInt32(std::string_view text, const LocaleInfo &locale);
std::optional<double> LocReal(std::string_view text, const LocaleInfo &locale);

// "True"/"False" in any letter case, or a number where 0 is false.
std::optional<bool> ToBool(std::string_view text, const LocaleInfo &locale);

// The program's own day.month.year with a four-digit year ("07.12.2012", "7.12.2012"),
// then the locale's short and long date formats; a locale's two-digit year lands in
// 1930..2029 instead of the 1900s.
std::optional<CalendarDate> ToDate(std::string_view text, const LocaleInfo &locale);
// hours:minutes[:seconds], then the locale's short and long time formats.
std::optional<ClockTime> ToTime(std::string_view text, const LocaleInfo &locale);

// A text in a date or time format of the d/M/y, H/h/m/s/AP pattern letters.
std::optional<CalendarDate> DateFromFormat(std::string_view text, std::string_view format, const LocaleInfo &locale);
std::optional<ClockTime> TimeFromFormat(std::string_view text, std::string_view format, const LocaleInfo &locale);

// Rounds to the nearest integer, halves to even; nothing when out of the type's range.
std::optional<std::int16_t> RoundToInt16(double value);
std::optional<std::int32_t> RoundToInt32(double value);

// ---- Writing the settings texts -------------------------------------------------
// Shortest text with at most 15 significant digits, the locale's decimal separator and
// no digit grouping; it reads back through LocReal.
std::string LocRealText(double value, const LocaleInfo &locale);
std::string BoolText(bool value);               // "True" or "False"
std::string DateText(const CalendarDate &date); // "07.12.2012"
std::string ClockText(const ClockTime &time);   // "h:nn": "9:24", seconds dropped
// Font size in points: fixed point with up to four decimals and the locale's separator.
std::string FontSizeText(double points, const LocaleInfo &locale);
std::string IntegerText(std::int64_t value); // "-12"

// Milliseconds of a "TViewPeriod" position 1..6; any other position gives nothing.
std::optional<std::int32_t> AgeCheckPeriodMs(std::int32_t position);

// ---- The start-up read and the stored reading -----------------------------------

// What the start-up read hands back to the window besides SaverState and the font.
struct LoadedSettings {
    std::string numIpText;            // raw "NumIP"; empty means the row is to be guessed
    std::int32_t backgroundColor = 0; // "SSBCol", 0x00BBGGRR
};

// Reads every key in the start-up order, applies "InetIP" to the directory and the font
// settings to the font as they are read, and combines ReadingTime. backgroundDefault is
// the window's current background colour.
LoadedSettings ReadSettings(const SettingsStore &store, const LocaleInfo &locale, SaverState &state,
                            ServerDirectory &directory, FontObject &font, std::int32_t backgroundDefault);

// The last reading: "Date", "Time", "Temper" in section "Settings". False when the store
// could not be written (the store's LastError says why).
bool SaveTemper2Reg(SettingsStore &store, const SaverState &state, const LocaleInfo &locale);

// ---- Display texts --------------------------------------------------------------
// The temperature in format code 0..9; the number always shows a point, in every locale.
std::string FormatTemperature(double value, std::int16_t code);
// Age as hours:minutes, counted in minute boundaries; "-0:05" for a future reading.
std::string FormatAge(const DateTime &from, const DateTime &to);
std::string CommaToPoint(std::string text);

// Wall-clock boundaries crossed from one local time to another (negative when from is
// later): 10:00:59 to 10:01:00 is one minute and one second.
std::int64_t SecondBoundaries(const DateTime &from, const DateTime &to);
std::int64_t MinuteBoundaries(const DateTime &from, const DateTime &to);

// ---- The program ----------------------------------------------------------------
// The savers' version, sent with every poll.
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 6;

} // namespace mPublic
