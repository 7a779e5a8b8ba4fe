#include "FontObject.h"
#include "LogFont.h"

#include <gtest/gtest.h>

#include <string>

namespace {

mFontSelect::FaceBuffer Filled(char16_t c)
{
    mFontSelect::FaceBuffer face;
    face.fill(c);
    return face;
}

} // namespace

TEST(LogFont, FaceBufferKeepsAtMost31Units)
{
    const std::string pair = "\U0001D400"; // two UTF-16 units
    const struct {
        std::string text;
        std::string back;
    } cases[] = {
        {"", ""},
        {"PT Sans", "PT Sans"},
        {"Шрифт Кириллица", "Шрифт Кириллица"},
        {std::string(31, 'a'), std::string(31, 'a')},
        {std::string(40, 'b'), std::string(31, 'b')},
        {"x" + pair + "y", "x" + pair + "y"},
        // A character that does not fit whole is left out, not cut in half.
        {std::string(30, 'c') + pair, std::string(30, 'c')},
    };
    for (const auto &c : cases) {
        mFontSelect::FaceBuffer face = Filled(u'x');
        mFontSelect::StrToFaceBytes(c.text, face);
        EXPECT_EQ(mFontSelect::FaceBytesToStr(face), c.back) << c.text;
    }
    EXPECT_EQ(mFontSelect::FaceBytesToStr(Filled(u'z')), std::string(32, 'z'));
    EXPECT_EQ(mFontSelect::FaceBytesToStr(Filled(u'ж')).size(), 64u);
}

TEST(LogFont, OnlyWeightSevenHundredIsBold)
{
    const std::pair<int, bool> cases[] = {{400, false}, {600, false}, {700, true}, {800, false}, {900, false}};
    for (const auto &[weight, bold] : cases) {
        mFontSelect::LogFont record;
        record.Weight = weight;
        record.PointSizeTenths = 135;
        mFontSelect::StrToFaceBytes("PT Sans", record.FaceName);
        FontObject font;
        mFontSelect::ApplyChoice(record, font);
        EXPECT_EQ(font.Bold, bold) << weight;
        EXPECT_EQ(font.Size, 13.5);
        EXPECT_EQ(font.Name, "PT Sans");
    }
}

TEST(LogFont, PresetCutsTheFaceAndCarriesTheRest)
{
    FontObject font;
    font.Name = std::string(40, 'n');
    font.Size = 13.56;
    font.Bold = false;
    font.Italic = true;
    font.Underline = true;
    font.Charset = 204;
    const mFontSelect::LogFont record = mFontSelect::ToLogFont(font, 96);
    EXPECT_EQ(mFontSelect::FaceBytesToStr(record.FaceName), std::string(31, 'n'));
    EXPECT_EQ(record.Weight, 400);
    EXPECT_EQ(record.PointSizeTenths, 136);
    EXPECT_TRUE(record.Italic);
    EXPECT_TRUE(record.Underline);
    EXPECT_FALSE(record.StrikeOut);
    EXPECT_EQ(record.CharSet, 204);

    // Without a name: no face and no style, the character set still carried.
    font.Name.clear();
    const mFontSelect::LogFont empty = mFontSelect::ToLogFont(font, 96);
    EXPECT_EQ(empty.FaceName[0], 0);
    EXPECT_EQ(empty.Weight, 0);
    EXPECT_FALSE(empty.Italic);
    EXPECT_EQ(empty.CharSet, 204);
}

TEST(LogFont, HeightIsNegativePixelsAtTheScreensDpi)
{
    const struct {
        double points;
        int dpi;
        int height;
    } cases[] = {{120, 96, -160}, {8.25, 96, -11}, {120, 144, -240}, {13.5, 192, -36}, {9.375, 96, -12}};
    for (const auto &c : cases)
        EXPECT_EQ(mFontSelect::HeightAt(c.points, c.dpi), c.height) << c.points << " at " << c.dpi;
}
