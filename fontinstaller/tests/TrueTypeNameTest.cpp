#include "TrueTypeName.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> ReadAll(const char *path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(TrueTypeName, GivesTheFullNameOfTheCarriedFonts)
{
    EXPECT_EQ(truetypename::FullName(ReadAll(LETTERFALL_PACKAGE_FONT_BOLD)), "PT Sans Bold");
    EXPECT_EQ(truetypename::FullName(ReadAll(LETTERFALL_PACKAGE_FONT_BOLD_ITALIC)), "PT Sans Bold Italic");
}

TEST(TrueTypeName, DataThatAreNoFontOrCutShortGiveNoName)
{
    const std::vector<unsigned char> font = ReadAll(LETTERFALL_PACKAGE_FONT_BOLD);
    ASSERT_GT(font.size(), 1000u);
    const std::vector<unsigned char> text{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
    EXPECT_EQ(truetypename::FullName(text), "");
    EXPECT_EQ(truetypename::FullName({}), "");
    // A file cut anywhere gives the whole name or none, never a read past its end
    // (which the sanitizer build would catch) or a name cut short.
    for (std::size_t size = 0; size < font.size(); size += 97) {
        const std::string name = truetypename::FullName(std::span(font).first(size));
        EXPECT_TRUE(name.empty() || name == "PT Sans Bold") << size << ": " << name;
    }
}

} // namespace
