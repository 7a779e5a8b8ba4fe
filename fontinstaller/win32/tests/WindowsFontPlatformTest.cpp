// The Windows platform in-process, on a folder of the test's own, where the system
// says no: the fonts' file name taken, the folder's name taken.
#include "FontInstaller.h"
#include "WideText.h"
#include "WindowsFontPlatform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> ReadAll(const std::wstring &path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class WindowsFontPlatformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH] = {};
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        m_root = std::wstring(temp) + L"letterfall-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(m_root.c_str(), nullptr));
        m_bold = ReadAll(LETTERFALL_PACKAGE_FONT_BOLD);
        m_boldItalic = ReadAll(LETTERFALL_PACKAGE_FONT_BOLD_ITALIC);
        ASSERT_FALSE(m_bold.empty());
        m_fonts = {{{"PTS75F.ttf", m_bold}, {"PTS76F.ttf", m_boldItalic}}};
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    std::wstring m_root;
    std::vector<unsigned char> m_bold;
    std::vector<unsigned char> m_boldItalic;
    std::array<embeddedfonts::EmbeddedFont, 2> m_fonts;
};

TEST_F(WindowsFontPlatformTest, AFileThatCannotBeWrittenIsToldWithItsPathAndTheSecondIsNotTried)
{
    const std::wstring folder = m_root + L"\\Fonts";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // A folder holds the first font's name, so no file can be put there.
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\PTS75F.ttf").c_str(), nullptr));

    WindowsFontPlatform platform(folder);
    const FontInstaller::Outcome outcome = FontInstaller(platform, m_fonts).Run();

    EXPECT_FALSE(outcome.installed);
    const std::string expectedStart = FontInstaller::kRefusedMessage + "\n" + Narrow(folder) + "\\PTS75F.ttf\n";
    EXPECT_EQ(outcome.message.substr(0, expectedStart.size()), expectedStart) << outcome.message;
    EXPECT_GT(outcome.message.size(), expectedStart.size()) << "the reason is missing";
    EXPECT_EQ(GetFileAttributesW((folder + L"\\PTS76F.ttf").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW((folder + L"\\PTS75F.ttf.new").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(WindowsFontPlatformTest, MissingFoldersAreMadeAndAFileInTheWayIsTold)
{
    const std::wstring deep = m_root + L"\\a\\b\\Fonts";
    const FontPlatform::Folder made = WindowsFontPlatform(deep).FontsFolder();
    EXPECT_EQ(made.path, Narrow(deep) + "\\");
    EXPECT_NE(GetFileAttributesW(deep.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);

    const std::wstring blocked = m_root + L"\\file";
    std::ofstream(blocked.c_str()) << "x";
    const FontPlatform::Folder refused = WindowsFontPlatform(blocked + L"\\Fonts").FontsFolder();
    EXPECT_TRUE(refused.path.empty());
    EXPECT_EQ(refused.reason.rfind(Narrow(blocked) + "\\Fonts: ", 0), 0u) << refused.reason;
}

} // namespace
