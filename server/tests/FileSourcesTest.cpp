#include "sources/HwmonSource.h"
#include "TempDir.h"
#include "sources/ValueFileSource.h"
#include "sources/W1Source.h"

#include <sys/stat.h>
#include <utime.h>

using namespace temperd;

namespace {

constexpr std::time_t kNow = 1700000000;

struct TextCase {
    const char *name;
    std::string text;
    std::optional<double> celsius; // nullopt: a failed read
};

void ExpectCase(const SourceResult &result, const TextCase &c)
{
    if (c.celsius) {
        ASSERT_TRUE(result.reading) << c.name << ": " << result.error;
        EXPECT_DOUBLE_EQ(result.reading->celsius, *c.celsius) << c.name;
        EXPECT_TRUE(result.error.empty()) << c.name;
    } else {
        EXPECT_FALSE(result.reading) << c.name;
        EXPECT_FALSE(result.error.empty()) << c.name;
    }
}

const std::string kCrc = "72 01 4b 46 7f ff 0e 10 57 : crc=57 ";
const std::string kRaw = "72 01 4b 46 7f ff 0e 10 57 ";

} // namespace

TEST(W1Source, ParsesTheDriversTwoLines)
{
    const TextCase cases[] = {
        {"good", kCrc + "YES\n" + kRaw + "t=23125\n", 23.125},
        {"negative", kCrc + "YES\n" + kRaw + "t=-1250\n", -1.25},
        {"zero", kCrc + "YES\n" + kRaw + "t=0\n", 0.0},
        {"lowest", kCrc + "YES\n" + kRaw + "t=-55000\n", -55.0},
        {"highest", kCrc + "YES\n" + kRaw + "t=125000\n", 125.0},
        {"crc failed", kCrc + "NO\n" + kRaw + "t=23125\n", std::nullopt},
        {"empty read", "", std::nullopt},
        {"power-on value", kCrc + "YES\n" + kRaw + "t=85000\n", std::nullopt},
        {"below range", kCrc + "YES\n" + kRaw + "t=-55001\n", std::nullopt},
        {"above range", kCrc + "YES\n" + kRaw + "t=125001\n", std::nullopt},
        {"no value", kCrc + "YES\n" + kRaw + "\n", std::nullopt},
        {"value not a number", kCrc + "YES\n" + kRaw + "t=2x\n", std::nullopt},
        {"first line only", kCrc + "YES\n", std::nullopt},
        {"three lines", kCrc + "YES\n" + kRaw + "t=1000\nmore\n", std::nullopt},
    };
    for (const TextCase &c : cases)
        ExpectCase(W1Source::Parse(c.text, kNow), c);
}

class FileSources : public TempDir {};

TEST_F(FileSources, W1ReadsItsFileEachTime)
{
    const std::string path = Write("w1_slave", kCrc + "YES\n" + kRaw + "t=-7500\n");
    W1Source source(path);
    EXPECT_EQ(source.CheckReadable(), "");
    const SourceResult first = source.Read(kNow);
    ASSERT_TRUE(first.reading);
    EXPECT_DOUBLE_EQ(first.reading->celsius, -7.5);
    EXPECT_EQ(first.reading->measuredAt, kNow);
    Write("w1_slave", kCrc + "NO\n" + kRaw + "t=-7500\n");
    const SourceResult second = source.Read(kNow + 10);
    EXPECT_FALSE(second.reading);
    EXPECT_EQ(second.error, "CRC check failed");
    EXPECT_NE(W1Source(PathOf("missing")).CheckReadable(), "");
}

TEST_F(FileSources, HwmonMillidegrees)
{
    const TextCase cases[] = {
        {"positive", "23125\n", 23.125},
        {"negative", "-5000\n", -5.0},
        {"zero", "0", 0.0},
        {"empty", "", std::nullopt},
        {"blank", "\n", std::nullopt},
        {"decimal", "23.125\n", std::nullopt},
        {"words", "hot\n", std::nullopt},
        {"out of range", "200000\n", std::nullopt},
    };
    const std::string path = PathOf("temp1_input");
    HwmonSource source(path);
    for (const TextCase &c : cases) {
        Write("temp1_input", c.text);
        ExpectCase(source.Read(kNow), c);
    }
    EXPECT_NE(HwmonSource(PathOf("missing")).CheckReadable(), "");
    EXPECT_FALSE(HwmonSource(PathOf("missing")).Read(kNow).reading);
}

TEST_F(FileSources, ValueInCelsius)
{
    const TextCase cases[] = {
        {"decimal", "21.5\n", 21.5},
        {"negative", " -3.25 \n", -3.25},
        {"plus sign", "+4", 4.0},
        {"integer", "7", 7.0},
        {"empty", "", std::nullopt},
        {"comma decimal", "21,5", std::nullopt},
        {"trailing word", "21.5 C", std::nullopt},
        {"not finite", "inf", std::nullopt},
        {"out of range", "1e3", std::nullopt},
    };
    const std::string path = PathOf("outdoor");
    ValueFileSource source(path);
    for (const TextCase &c : cases) {
        Write("outdoor", c.text);
        ExpectCase(source.Read(kNow), c);
    }
    EXPECT_NE(ValueFileSource(PathOf("missing")).CheckReadable(), "");

    // Far beyond any thermometer, the value is still named as it is in the log.
    Write("outdoor", "1e22\n");
    EXPECT_EQ(source.Read(kNow).error, "1e+22 °C is out of range");
}

TEST_F(FileSources, ValueIsStampedWithTheFilesTimeNotTheReadsTime)
{
    const std::string path = Write("outdoor", "-12.0\n");
    const utimbuf old{kNow - 3600, kNow - 3600};
    ASSERT_EQ(utime(path.c_str(), &old), 0);
    ValueFileSource source(path);
    const SourceResult result = source.Read(kNow);
    ASSERT_TRUE(result.reading);
    EXPECT_EQ(result.reading->measuredAt, kNow - 3600);

    const utimbuf future{kNow + 3600, kNow + 3600};
    ASSERT_EQ(utime(path.c_str(), &future), 0);
    EXPECT_EQ(source.Read(kNow).reading->measuredAt, kNow) << "a file from the future is taken as now";
}
