#pragma once

#include "DateTime.h"
#include "LocaleInfo.h"
#include "SettingsStore.h"
#include "mPublic.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The settings keys, each once: its section, name, the text a store without it reads
// as, how its text becomes a value and how a value is written. The saver's start-up read
// and the settings dialog both go through this table, so they cannot disagree on a key.
namespace mPublic {

inline constexpr std::string_view kSectionSettings = "Settings";
inline constexpr std::string_view kSectionSSaver = "SSaver";

template <typename T> struct SettingKey {
    using Value = T;

    std::string_view Section;
    std::string_view Key;
    // The default of a key whose default depends on nothing else; a key whose default is
    // worked out at the read (the font's, the window's, the reading's) has it passed in.
    std::string_view DefaultText;
    std::optional<T> (*FromText)(std::string_view text, const LocaleInfo &locale);
    std::string (*ToText)(const T &value, const LocaleInfo &locale);

    std::optional<T> Convert(std::string_view text, const LocaleInfo &locale) const { return FromText(text, locale); }
    std::string Text(const T &value, const LocaleInfo &locale) const { return ToText(value, locale); }

    // The key's value in the store, or fallback when its text (the stored one or the
    // default text) does not convert: only a hand-edited store holds such a text.
    T Read(const SettingsSnapshot &store, const LocaleInfo &locale, const T &fallback) const
    {
        return ReadWithDefault(store, locale, DefaultText, fallback);
    }
    T ReadWithDefault(const SettingsSnapshot &store, const LocaleInfo &locale, std::string_view defaultText,
                      const T &fallback) const
    {
        return Convert(store.Read(Section, Key, defaultText), locale).value_or(fallback);
    }
    // The raw text, defaultText when the store does not hold the key.
    std::string RawText(const SettingsSnapshot &store) const { return store.Read(Section, Key, DefaultText); }
};

namespace keyconversion {

inline std::optional<std::int16_t> LeadInt16(std::string_view t, const LocaleInfo &) { return mPublic::LeadInt16(t); }
inline std::optional<std::int32_t> LeadInt32(std::string_view t, const LocaleInfo &) { return mPublic::LeadInt32(t); }
inline std::optional<double> LeadReal(std::string_view t, const LocaleInfo &) { return mPublic::LeadReal(t); }
// A leading number rounded to an integer, as the font's character set is read.
inline std::optional<std::int32_t> LeadRealToInt32(std::string_view t, const LocaleInfo &)
{
    const auto v = mPublic::LeadReal(t);
    return v ? RoundToInt32(*v) : std::nullopt;
}
inline std::optional<std::int16_t> LocInt16(std::string_view t, const LocaleInfo &l) { return mPublic::LocInt16(t, l); }
inline std::optional<std::int32_t> LocInt32(std::string_view t, const LocaleInfo &l) { return mPublic::LocInt32(t, l); }
inline std::optional<double> LocReal(std::string_view t, const LocaleInfo &l) { return mPublic::LocReal(t, l); }
inline std::optional<bool> Bool(std::string_view t, const LocaleInfo &l) { return ToBool(t, l); }
inline std::optional<CalendarDate> Date(std::string_view t, const LocaleInfo &l) { return ToDate(t, l); }
inline std::optional<ClockTime> Time(std::string_view t, const LocaleInfo &l) { return ToTime(t, l); }
inline std::optional<std::string> Text(std::string_view t, const LocaleInfo &) { return std::string(t); }

template <typename Int> std::string IntegerOut(const Int &v, const LocaleInfo &) { return IntegerText(v); }
inline std::string RealOut(const double &v, const LocaleInfo &l) { return LocRealText(v, l); }
inline std::string FontSizeOut(const double &v, const LocaleInfo &l) { return FontSizeText(v, l); }
inline std::string BoolOut(const bool &v, const LocaleInfo &) { return BoolText(v); }
// A check box's state as the dialog writes it: "1" or "0".
inline std::string FlagOut(const bool &v, const LocaleInfo &) { return v ? "1" : "0"; }
inline std::string DateOut(const CalendarDate &v, const LocaleInfo &) { return DateText(v); }
inline std::string ClockOut(const ClockTime &v, const LocaleInfo &) { return ClockText(v); }
inline std::string TextOut(const std::string &v, const LocaleInfo &) { return v; }

} // namespace keyconversion

namespace keys {

namespace conv = keyconversion;
inline constexpr std::string_view kS = kSectionSettings;
inline constexpr std::string_view kV = kSectionSSaver;

// Section "Settings".
inline constexpr SettingKey<std::string> InetIP{kS, "InetIP", "", conv::Text, conv::TextOut};
// Zero or nothing is the old way of saying "not set": 90 seconds then.
inline constexpr SettingKey<std::int32_t> TimeOut{kS, "TimeOut", "", conv::LeadInt32, conv::IntegerOut<std::int32_t>};
inline constexpr SettingKey<double> TCorrect{kS, "TCorrect", "0", conv::LocReal, conv::RealOut};
inline constexpr SettingKey<CalendarDate> Date{kS, "Date", "07.12.2012", conv::Date, conv::DateOut};
inline constexpr SettingKey<ClockTime> Time{kS, "Time", "09:24:00", conv::Time, conv::ClockOut};
// Default: the design value -34.6 less the correction, in the user's locale.
inline constexpr SettingKey<double> Temper{kS, "Temper", "", conv::LocReal, conv::RealOut};
// Empty means the row is guessed from the computer's address.
inline constexpr SettingKey<std::int16_t> NumIP{kS, "NumIP", "", conv::LeadInt16, conv::IntegerOut<std::int16_t>};

// Section "SSaver". The colours' texts are kDefaultTemperatureColor and kDefaultAgeColor
// (SaverState.h) in decimal, as the file stores them.
inline constexpr SettingKey<std::int32_t> SSTCol{kV, "SSTCol", "65280", conv::LocInt32, conv::IntegerOut<std::int32_t>};
// Defaults of the five font keys: the font object's own values.
inline constexpr SettingKey<bool> SSFBold{kV, "SSFBold", "True", conv::Bool, conv::BoolOut};
inline constexpr SettingKey<std::string> SSFName{kV, "SSFName", "Times New Roman", conv::Text, conv::TextOut};
inline constexpr SettingKey<bool> SSFItal{kV, "SSFItal", "True", conv::Bool, conv::BoolOut};
// Read as a leading number, which knows only the point; written in the user's locale.
inline constexpr SettingKey<double> SSFSize{kV, "SSFSize", "120", conv::LeadReal, conv::FontSizeOut};
inline constexpr SettingKey<std::int32_t> SSFChar{kV, "SSFChar", "204", conv::LeadRealToInt32,
                                                  conv::IntegerOut<std::int32_t>};
inline constexpr SettingKey<std::int32_t> TimeColor{kV, "TimeColor", "255", conv::LocInt32,
                                                    conv::IntegerOut<std::int32_t>};
// The position 1..6 of the age check's period.
inline constexpr SettingKey<std::int32_t> TViewPeriod{kV, "TViewPeriod", "4", conv::LocInt32,
                                                      conv::IntegerOut<std::int32_t>};
// Half-seconds the age message stays.
inline constexpr SettingKey<std::int32_t> TOutTime{kV, "TOutTime", "3", conv::LocInt32, conv::IntegerOut<std::int32_t>};
inline constexpr SettingKey<std::int16_t> ViewDiffTime{kV, "ViewDiffTime", "1", conv::LocInt16,
                                                       conv::IntegerOut<std::int16_t>};
inline constexpr SettingKey<bool> IfNotUpd{kV, "IfNotUpd", "True", conv::Bool, conv::FlagOut};
inline constexpr SettingKey<std::int16_t> TmprFrmt{kV, "TmprFrmt", "0", conv::LeadInt16,
                                                   conv::IntegerOut<std::int16_t>};
inline constexpr SettingKey<std::int16_t> SSTrans{kV, "SSTrans", "0", conv::LocInt16, conv::IntegerOut<std::int16_t>};
// Default: the window's background colour, black in the design.
inline constexpr SettingKey<std::int32_t> SSBCol{kV, "SSBCol", "0", conv::LocInt32, conv::IntegerOut<std::int32_t>};

} // namespace keys

} // namespace mPublic
