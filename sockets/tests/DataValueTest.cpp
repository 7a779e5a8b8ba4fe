// The tagged value: which texts count as numbers, rounding, and byte images read back.
#include "DataValue.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

// The programs run with the C library's locale taken from the environment (as
// QCoreApplication sets it); the suite runs this again under ru_RU.UTF-8, where the C
// library writes and reads "2,5".
TEST(DataValue, NumberTextsIgnoreTheProcessLocale)
{
    std::setlocale(LC_ALL, "");
    const bool commaLocale = std::localeconv()->decimal_point == std::string(",");
    const DataValue half = DataValue::FromString("2.5");
    const std::string text = DataValue::FromDouble(-34.6).ToText();
    std::setlocale(LC_ALL, "C");
    if (!commaLocale)
        GTEST_SKIP() << "the environment names no comma locale";
    EXPECT_EQ(half.ToInt32Rounded(), 2);
    EXPECT_EQ(text, "-34.6");
}

TEST(DataValue, NumericTextsAndRounding)
{
    struct Case {
        DataValue value;
        std::optional<int64_t> rounded;
    };
    const std::vector<Case> cases = {
        {DataValue::FromString("25002"), 25002},
        {DataValue::FromString("  -7 "), -7},
        {DataValue::FromString("2.5"), 2}, // ties to even
        {DataValue::FromString("3.5"), 4},
        {DataValue::FromString("1e3"), 1000},
        {DataValue::FromString(""), std::nullopt},
        {DataValue::FromString("12ab"), std::nullopt},
        {DataValue::FromString("0x10"), std::nullopt},
        {DataValue::FromString("inf"), std::nullopt},
        {DataValue::FromString("99999999999"), std::nullopt}, // numeric, but beyond 32 bits
        {DataValue::FromBoolean(true), -1},
        {DataValue(), 0},
        {DataValue::FromCurrencyScaled(25000), 2},
        {DataValue::FromBytes({1}), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.value.ToInt32Rounded(), c.rounded) << c.value.ToText();
    EXPECT_TRUE(DataValue::FromString("99999999999").IsNumeric());
}

TEST(DataValue, ByteImagesReadBackToTheSameValue)
{
    const std::vector<DataValue> values = {
        DataValue::FromInteger(-32768),
        DataValue::FromLong(-123456789),
        DataValue::FromSingle(-0.25f),
        DataValue::FromDouble(3.141592653589793),
        DataValue::FromCurrencyScaled(-922337203685477580),
        DataValue::FromDate(45000.75),
        DataValue::FromBoolean(true),
        DataValue::FromBoolean(false),
        DataValue::FromByte(255),
        DataValue::FromString("t\xe9xt"),
        DataValue::FromBytes({0, 255, 0}),
    };
    for (const auto &v : values) {
        const auto image = v.ToBytes();
        ASSERT_TRUE(image);
        const auto back = DataValue::FromImage(v.ValueKind(), image->data(), image->size());
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, v) << "kind " << v.ValueKind();
    }
    const uint8_t three[] = {1, 2, 3};
    EXPECT_FALSE(DataValue::FromImage(DataValue::Long, three, 3));
    EXPECT_FALSE(DataValue::FromImage(99, three, 3));
    EXPECT_FALSE(DataValue().ToBytes());
}

} // namespace
