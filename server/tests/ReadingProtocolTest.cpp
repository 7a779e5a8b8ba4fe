/*
 * Pins the saver protocol: a request is a prefix, a tag and a digits-point-digits version, then
 * one check byte. The reply is the measurement's local date and time followed by the Celsius value
 * to one decimal, or empty when the saver could not take it.
 */
#include "Reading.h"
#include "ReadingProtocol.h"
#include "TimeZoneGuard.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace temperd;

namespace {

// Appends the check byte as the sum of the body's bytes modulo 256, leaving the prefix out: for
// "Scr_A 1.06" the bytes add up to 685, and 685 - 512 gives 173.
std::string Request(const std::string &prefix, const std::string &body)
{
    unsigned sum = 0;
    for (const char c : body)
        sum += static_cast<unsigned char>(c);
    return prefix + body + static_cast<char>(sum % 256);
}

struct RequestCase {
    const char *name;
    std::string datagram;
    bool valid;
};

} // namespace

TEST(ReadingProtocol, CheckBytesOfBothSavers)
{
    EXPECT_EQ(readingprotocol::ChecksumChar("Scr_A 1.06"), 173);
    EXPECT_EQ(readingprotocol::ChecksumChar("Scr_X 1.06"), 196);
}

TEST(ReadingProtocol, RequestValidation)
{
    const std::string good = Request("tx", "Scr_A 1.06");
    std::string badCheck = good;
    // Only the check byte is off by one, so the refusal rests on it alone.
    badCheck.back() = static_cast<char>(badCheck.back() + 1);
    // A valid request is exactly 13 bytes, and the case built over "txScr_A 1.0" has that length
    // too, so its refusal shows that the prefix stays outside the sum.
    const RequestCase cases[] = {
        {"nivalis", good, true},
        {"nivalisx", Request("tx", "Scr_X 1.06"), true},
        {"other tag and version", Request("tx", "Meteo 2.31"), true},
        {"short", good.substr(0, 12), false},
        {"long", good + "x", false},
        {"empty", "", false},
        {"bad check byte", badCheck, false},
        {"bad prefix", Request("TX", "Scr_A 1.06"), false},
        {"check byte over tx too", Request("", "txScr_A 1.0"), false},
        {"version without point", Request("tx", "Scr_A 1x06"), false},
        {"version not digits", Request("tx", "Scr_A a.bc"), false},
    };
    for (const RequestCase &c : cases)
        EXPECT_EQ(readingprotocol::IsValidRequest(c.datagram), c.valid) << c.name;
}

TEST(ReadingProtocol, ReplyTexts)
{
    // Fixes the local zone to UTC so the expected times hold on any machine.
    const TimeZoneGuard zone("UTC0");
    const std::time_t measured = 1354872240; // 07.12.2012 09:24:00 UTC
    const struct {
        double celsius;
        const char *reply;
    } cases[] = {
        {-34.6, "07.12.2012 09:24:00 -34.6"}, {0.0, "07.12.2012 09:24:00 0.0"},
        {-0.04, "07.12.2012 09:24:00 0.0"},   {-0.05, "07.12.2012 09:24:00 0.0"},
        {-0.06, "07.12.2012 09:24:00 -0.1"},  {5.0, "07.12.2012 09:24:00 5.0"},
        {21.25, "07.12.2012 09:24:00 21.2"},  {21.35, "07.12.2012 09:24:00 21.4"},
        {125.0, "07.12.2012 09:24:00 125.0"}, {-99.94, "07.12.2012 09:24:00 -99.9"},
    };
    for (const auto &c : cases) {
        const std::string reply = FormatReply({c.celsius, measured});
        EXPECT_EQ(reply, c.reply) << c.celsius;
        EXPECT_GE(reply.size(), readingprotocol::kReplyMinBytes);
        EXPECT_LE(reply.size(), readingprotocol::kReplyMaxBytes);
    }
}

TEST(ReadingProtocol, ReplyIsInLocalTimeOfTheMeasurement)
{
    // In POSIX form MSK-3 is three hours ahead of UTC, so 09:24 UTC reads 12:24.
    const TimeZoneGuard zone("MSK-3");
    EXPECT_EQ(FormatReply({-2.5, 1354872240}), "07.12.2012 12:24:00 -2.5");
    // Just before midnight UTC is already the next day in Moscow.
    EXPECT_EQ(FormatReply({1.0, 1356998399}), "01.01.2013 02:59:59 1.0");
}

TEST(ReadingProtocol, NoReplyForWhatTheSaverCannotTake)
{
    const TimeZoneGuard zone("UTC0");
    // Values just past the ends of the range are refused, while 125.0 and -99.94 above are
    // written.
    EXPECT_EQ(FormatReply({150.1, 1354872240}), "");
    EXPECT_EQ(FormatReply({-100.1, 1354872240}), "");
    EXPECT_EQ(FormatReply({std::nan(""), 1354872240}), "");
    EXPECT_EQ(FormatReply({1.0, 253402300800}), ""); // the year 10000
    // A clock never set counts from 1970; nothing measured before 2000 is offered as real.
    EXPECT_EQ(FormatReply({8.8, 1}), "");
    EXPECT_EQ(FormatReply({8.8, 946684799}), "");
    // One second after the refused 946684799, this is the first moment of 2000 in UTC and the
    // first one accepted.
    EXPECT_EQ(FormatReply({8.8, 946684800}), "01.01.2000 00:00:00 8.8");
}

TEST(ReadingProtocol, CelsiusTextOfValuesFarOutOfRange)
{
    // Such values reach the log from a value: file or a command; they must be written as
    // what they are, not rounded through an integer that cannot hold them.
    const struct {
        double celsius;
        const char *text;
    } cases[] = {
        {-34.65, "-34.6"},
        {99999999999999.9, "99999999999999.9"},
        {1e15, "1e+15"},
        {1e22, "1e+22"},
        {-1e22, "-1e+22"},
        {-9.3e17, "-9.3e+17"},
        {1.7976931348623157e308, "1.79769e+308"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    // Up to 99999999999999.9 the text keeps one decimal; from 1e15 it switches to exponent form
    // with six significant digits, as 1.79769e+308 shows.
    for (const auto &c : cases)
        EXPECT_EQ(readingprotocol::FormatCelsius(c.celsius), c.text) << c.celsius;
}
