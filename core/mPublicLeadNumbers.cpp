// Numbers at the start of a text, as the settings and the server's replies write them:
// the C locale's form whatever the user's, and rounding to the integer types.
#include "mPublic.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace mPublic {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

template <typename Int> std::optional<Int> RoundToInt(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // nearbyint follows the default rounding mode, which is to nearest with ties to even.
    const double rounded = std::nearbyint(value);
    if (rounded < static_cast<double>(std::numeric_limits<Int>::min())
        || rounded > static_cast<double>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(rounded);
}

std::optional<double> Finite(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

double LeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    std::size_t integerDigits = 0;
    while (i < n && IsDigit(text[i])) {
        digits += text[i++];
        ++integerDigits;
    }
    std::size_t fractionDigits = 0;
    if (i < n && text[i] == '.') {
        std::size_t j = i + 1;
        std::string fraction;
        while (j < n && IsDigit(text[j]))
            fraction += text[j++];
        fractionDigits = fraction.size();
        digits += '.';
        digits += fraction;
        i = j;
    }
    if (integerDigits == 0 && fractionDigits == 0)
        return 0.0;

    // The exponent belongs to the number only when at least one digit follows it.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < n && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];
        const std::size_t firstExponentDigit = j;
        while (j < n && IsDigit(text[j]))
            exponent += text[j++];
        if (j > firstExponentDigit)
            digits += exponent;
    }

    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Too large is infinite, too small is zero; the digits before the exponent tell which.
        const bool tooLarge = digits.find("e-") == std::string::npos;
        value = tooLarge ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

std::optional<std::int16_t> RoundToInt16(double value) { return RoundToInt<std::int16_t>(value); }
std::optional<std::int32_t> RoundToInt32(double value) { return RoundToInt<std::int32_t>(value); }

std::optional<std::int16_t> LeadInt16(std::string_view text) { return RoundToInt16(LeadingNumber(text)); }
std::optional<std::int32_t> LeadInt32(std::string_view text) { return RoundToInt32(LeadingNumber(text)); }
std::optional<double> LeadReal(std::string_view text) { return Finite(LeadingNumber(text)); }

} // namespace mPublic
