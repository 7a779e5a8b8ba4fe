#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <cstdint>
#include <optional>

class ServerDirectory;
class SettingsStore;
struct FontObject;
struct SaverState;

// The saver's plain routines: how settings texts become values and back, the texts the
// label shows, the poll request and the reply parser. Nothing here touches a widget,
// a timer or a socket, so the window code stays thin and all of it is testable.
namespace mPublic {

// ---- Reading the settings texts -------------------------------------------------
// Every reader returns nothing when the text does not convert or the value does not fit
// its type; the caller then falls back to the key's default.

// The number at the start of a text: blanks skipped, optional sign, digits, an optional
// "." and fraction, an optional exponent; reading stops at the first character that
// cannot continue it. A text without such a number gives 0.
double LeadingNumber(const QString &text);

std::optional<std::int16_t> LeadInt16(const QString &text);
std::optional<std::int32_t> LeadInt32(const QString &text);
std::optional<double> LeadReal(const QString &text); // nothing when not finite

// The whole text must be a number in the locale's format.
std::optional<std::int16_t> LocInt16(const QString &text, const QLocale &locale);
std::optional<std::int32_t> LocInt32(const QString &text, const QLocale &locale);
std::optional<double> LocReal(const QString &text, const QLocale &locale);

// "True"/"False" in any letter case, or a number where 0 is false.
std::optional<bool> ToBool(const QString &text, const QLocale &locale);

// The program's own day.month.year with a four-digit year ("07.12.2012", "7.12.2012"),
// then the locale's short and long date formats; a locale's two-digit year lands in
// 1930..2029 instead of the 1900s.
std::optional<QDate> ToDate(const QString &text, const QLocale &locale);
// hours:minutes[:seconds], then the locale's short and long time formats.
std::optional<QTime> ToTime(const QString &text, const QLocale &locale);

// Rounds to the nearest integer, halves to even; nothing when out of the type's range.
std::optional<std::int16_t> RoundToInt16(double value);
std::optional<std::int32_t> RoundToInt32(double value);

// ---- Writing the settings texts -------------------------------------------------
// Shortest text with at most 15 significant digits, the locale's decimal separator and
// no digit grouping; it reads back through LocReal.
QString LocRealText(double value, const QLocale &locale);
QString BoolText(bool value);                  // "True" or "False"
QString DateText(const QDate &date);           // "07.12.2012"
QString ClockText(const QTime &time);          // "h:nn": "9:24", seconds dropped
// Font size in points: fixed point with up to four decimals and the locale's separator.
QString FontSizeText(double points, const QLocale &locale);

// Milliseconds of a "TViewPeriod" position 1..6; any other position gives nothing.
std::optional<std::int32_t> AgeCheckPeriodMs(std::int32_t position);

// ---- The settings keys ----------------------------------------------------------
inline const QString SectionSettings = QStringLiteral("Settings");
inline const QString SectionSSaver = QStringLiteral("SSaver");

// What the start-up read hands back to the window besides SaverState and the font.
struct LoadedSettings {
    QString NumIPText;           // raw "NumIP"; empty means the row is to be guessed
    std::int32_t BackgroundColor = 0; // "SSBCol", 0x00BBGGRR
};

// Reads every key in the start-up order, applies "InetIP" to the directory and the font
// settings to the font as they are read, and combines ReadingTime. backgroundDefault is
// the window's current background colour.
LoadedSettings ReadSettings(const SettingsStore &store, const QLocale &locale, SaverState &state,
                            ServerDirectory &directory, FontObject &font,
                            std::int32_t backgroundDefault);

// The last reading: "Date", "Time", "Temper" in section "Settings". False when the store
// could not be written (the store's LastError says why).
bool SaveTemper2Reg(SettingsStore &store, const SaverState &state, const QLocale &locale);

// ---- Display texts --------------------------------------------------------------
// The temperature in format code 0..9; the number always shows a point, in every locale.
QString FormatTemperature(double value, std::int16_t code);
// Age as hours:minutes, counted in minute boundaries; "-0:05" for a future reading.
QString FormatAge(const QDateTime &from, const QDateTime &to);
QString CommaToPoint(const QString &text);

// Wall-clock boundaries crossed from one local time to another (negative when from is
// later): 10:00:59 to 10:01:00 is one minute and one second. A time never set (invalid)
// counts as 30 December 1899 00:00, the start of the date scale, i.e. very long ago.
std::int64_t SecondBoundaries(const QDateTime &from, const QDateTime &to);
std::int64_t MinuteBoundaries(const QDateTime &from, const QDateTime &to);

// ---- The poll request -----------------------------------------------------------
inline const QString TagNivalis = QStringLiteral("Scr_A ");
inline const QString TagNivalisX = QStringLiteral("Scr_X ");
inline constexpr int VersionMajor = 1;
inline constexpr int VersionMinor = 6;
inline constexpr quint16 ServerPort = 25002;

QString VersionText(int major, int minor);        // "1.06"
QChar ChecksumChar(const QString &text);          // byte sum modulo 256, as one character
// "tx" + tag + version + check character; every character is one byte (Latin-1).
QString RequestText(const QString &tag, int major = VersionMajor, int minor = VersionMinor);
QByteArray RequestBytes(const QString &tag, int major = VersionMajor, int minor = VersionMinor);

// ---- The reply ------------------------------------------------------------------
inline constexpr int ReplyMaxBytes = 30;
inline constexpr int ReplyMinBytes = 18;

// A datagram of 0 or more than 30 bytes is not read at all and changes nothing.
bool ShouldReadReply(qint64 bytesTotal);

// What a read datagram did. Every read datagram ends the poll cycle (stop the reply wait
// timer, the row's index back to 0). The fields are converted in the order date, time,
// temperature and the first failure stops the rest, so a reply may update the date alone;
// only a Complete() result updates ReadingTime, the label and the store.
struct ReplyResult {
    std::optional<QDate> Date;
    std::optional<QTime> Clock;
    std::optional<double> Temperature;
    bool Complete() const { return Date && Clock && Temperature; }
};

// Parses a datagram of 1 to 30 bytes, one character per byte. The date is always
// day.month.year and the time hours:minutes[:seconds], whatever the user's locale.
ReplyResult ParseReply(const QByteArray &datagram);

// The reply's own field conversions, also usable on their own.
std::optional<QDate> ReplyDate(const QString &field);
std::optional<QTime> ReplyTime(const QString &field);

} // namespace mPublic
