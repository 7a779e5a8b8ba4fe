// Whole texts read as numbers in the user's locale, and the true/false settings.
#include "mPublic.h"

#include "Utf8Text.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace mPublic {

namespace {

std::optional<double> Finite(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

// A number in the locale's own symbols as the plain ASCII text that from_chars reads:
// digits, signs, the decimal separator and the exponent; direction marks are ignored and
// ASCII digits and signs always accepted. Digit groups are taken out once they prove to
// be groups of three in the whole part (the first of one to three digits). Nothing when
// any character is none of these, so a point in a comma locale makes the text refuse.
std::optional<std::string> AsciiNumber(std::string_view input, const LocaleInfo &locale)
{
    const std::string text = utf8text::WithoutDirectionMarks(utf8text::Trimmed(input));
    const std::string point = utf8text::WithoutDirectionMarks(locale.DecimalPoint);
    const std::string group = utf8text::WithoutDirectionMarks(locale.GroupSeparator);
    const std::string minus = utf8text::WithoutDirectionMarks(locale.NegativeSign);
    const std::string plus = utf8text::WithoutDirectionMarks(locale.PositiveSign);
    const std::string exponent = utf8text::WithoutDirectionMarks(locale.Exponential);
    // A locale that groups with a no-break space gets an ordinary one from the keyboard.
    const bool spaceGroups = group == "\u00A0" || group == "\u202F";

    std::string ascii;
    bool inWhole = true;             // before the separator and the exponent
    std::vector<std::size_t> groups; // digits of the whole part between group separators
    std::size_t wholeDigits = 0;
    bool grouped = false;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t length = 0;
        const char32_t c = utf8text::Decode(rest, length);
        if (const int digit = locale.DigitValue(c); digit >= 0) {
            ascii += static_cast<char>('0' + digit);
            if (inWhole)
                ++wholeDigits;
        } else if (StartsWith(rest, point)) {
            ascii += '.';
            length = point.size();
            inWhole = false;
        } else if (inWhole && (StartsWith(rest, group) || (spaceGroups && c == U' '))) {
            groups.push_back(wholeDigits);
            wholeDigits = 0;
            grouped = true;
            length = c == U' ' ? 1 : group.size();
        } else if (c == U'-' || c == 0x2212 || StartsWith(rest, minus)) {
            ascii += '-';
            length = c == U'-' || c == 0x2212 ? length : minus.size();
        } else if (c == U'+' || StartsWith(rest, plus)) {
            ascii += '+';
            length = c == U'+' ? 1 : plus.size();
        } else if (c == U'e' || c == U'E') {
            ascii += 'e';
            inWhole = false;
        } else if (utf8text::StartsWithFolded(rest, exponent)) {
            ascii += 'e';
            length = exponent.size();
            inWhole = false;
        } else {
            return std::nullopt;
        }
        if (!inWhole && grouped && wholeDigits != 3)
            return std::nullopt;
        if (!inWhole && grouped) {
            groups.push_back(wholeDigits);
            grouped = false;
            wholeDigits = 0;
        }
        rest.remove_prefix(length);
    }
    if (grouped) {
        if (wholeDigits != 3)
            return std::nullopt;
        groups.push_back(wholeDigits);
    }
    if (!groups.empty()) {
        if (groups.front() < 1 || groups.front() > 3)
            return std::nullopt;
        for (std::size_t i = 1; i < groups.size(); ++i)
            if (groups[i] != 3)
                return std::nullopt;
    }
    return ascii;
}

// The whole ASCII text as a finite double: sign, digits, an optional fraction and
// exponent. from_chars refuses a leading "+", so one is taken off first.
std::optional<double> WholeNumber(std::string_view text)
{
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return Finite(value);
}

} // namespace

std::optional<double> LocReal(std::string_view text, const LocaleInfo &locale)
{
    const auto ascii = AsciiNumber(text, locale);
    return ascii ? WholeNumber(*ascii) : std::nullopt;
}

std::optional<std::int16_t> LocInt16(std::string_view text, const LocaleInfo &locale)
{
    const auto value = LocReal(text, locale);
    return value ? RoundToInt16(*value) : std::nullopt;
}

std::optional<std::int32_t> LocInt32(std::string_view text, const LocaleInfo &locale)
{
    const auto value = LocReal(text, locale);
    return value ? RoundToInt32(*value) : std::nullopt;
}

std::optional<bool> ToBool(std::string_view text, const LocaleInfo &locale)
{
    const std::string folded = utf8text::Folded(utf8text::Trimmed(text));
    if (folded == "true")
        return true;
    if (folded == "false")
        return false;
    auto number = LocReal(text, locale);
    if (!number)
        number = LocReal(text, LocaleInfo::C());
    if (!number)
        return std::nullopt;
    return *number != 0.0;
}

} // namespace mPublic
