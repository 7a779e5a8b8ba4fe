#include "FakeFontPlatform.h"
#include "FontInstaller.h"
#include "FontWriteError.h"
#include "frmMain.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace {

const std::array<unsigned char, 4> firstBytes{0x00, 0x01, 0x00, 0x00};
const std::array<unsigned char, 3> secondBytes{'t', 'r', 'u'};
const std::array<embeddedfonts::EmbeddedFont, 2> twoFonts{{
    {"A75.ttf", firstBytes},
    {"A76.ttf", secondBytes},
}};

const std::string first = "/fonts/A75.ttf";
const std::string second = "/fonts/A76.ttf";
const std::string nl = "\n";

struct Case {
    const char *name;
    FontPlatform::Folder folder;
    std::set<std::string> unwritable;
    std::set<std::string> refused;
    std::string message;
    std::vector<std::string> writes;
    std::vector<std::string> registrations;
    int announcements;
    bool installed;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class InstallOutcome : public ::testing::TestWithParam<Case> {};

TEST_P(InstallOutcome, StopsAtTheFirstFailureWithItsMessage)
{
    const Case &c = GetParam();
    FakeFontPlatform platform;
    platform.folder = c.folder;
    platform.unwritable = c.unwritable;
    platform.refused = c.refused;

    const FontInstaller::Outcome outcome = FontInstaller(platform, twoFonts).Run();

    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.installed, c.installed);
    EXPECT_EQ(platform.writes, c.writes);
    EXPECT_EQ(platform.registrations, c.registrations);
    EXPECT_EQ(platform.announcements.size(), c.announcements);
    for (const std::string &announced : platform.announcements)
        EXPECT_EQ(announced, "/fonts/");
}

const FontPlatform::Folder fonts{"/fonts/", {}};

INSTANTIATE_TEST_SUITE_P(
    Letterfall, InstallOutcome,
    ::testing::Values(
        Case{"BothInstalled", fonts, {}, {}, FontInstaller::kSuccessMessage, {first, second}, {first, second}, 2, true},
        Case{"FolderWithoutTrailingSlash",
             {"/fonts", {}},
             {},
             {},
             FontInstaller::kSuccessMessage,
             {first, second},
             {first, second},
             2,
             true},
        Case{"NoFolder", {}, {}, {}, FontInstaller::kNoFolderMessage, {}, {}, 0, false},
        Case{"FolderNotCreated",
             {{}, "/x/fonts: Not a directory"},
             {},
             {},
             FontInstaller::kNoFolderMessage + nl + "/x/fonts: Not a directory",
             {},
             {},
             0,
             false},
        Case{"FirstRefused",
             fonts,
             {},
             {first},
             FontInstaller::kRefusedMessage + nl + first,
             {first},
             {first},
             0,
             false},
        Case{"SecondRefused",
             fonts,
             {},
             {second},
             FontInstaller::kRefusedMessage + nl + second,
             {first, second},
             {first, second},
             1,
             false},
        Case{"FirstUnwritable",
             fonts,
             {first},
             {},
             FontInstaller::kRefusedMessage + nl + first + nl + "Permission denied",
             {first},
             {},
             0,
             false},
        Case{"SecondUnwritable",
             fonts,
             {second},
             {},
             FontInstaller::kRefusedMessage + nl + second + nl + "Permission denied",
             {first, second},
             {first},
             1,
             false}),
    [](const ::testing::TestParamInfo<Case> &info) { return info.param.name; });

TEST(FontInstaller, WritesEachFontsOwnBytesUnderItsOwnName)
{
    FakeFontPlatform platform;
    ASSERT_TRUE(FontInstaller(platform, twoFonts).Run().installed);
    EXPECT_EQ(platform.files.at(first), std::vector<unsigned char>(firstBytes.begin(), firstBytes.end()));
    EXPECT_EQ(platform.files.at(second), std::vector<unsigned char>(secondBytes.begin(), secondBytes.end()));
}

TEST(FontInstaller, AddFontRejectsAFontItDoesNotCarry)
{
    FakeFontPlatform platform;
    FontInstaller installer(platform, twoFonts);
    // Place and name must match, as a resource was found by id and type together.
    EXPECT_THROW(installer.AddFont(2, "/fonts/", "A75.ttf"), FontWriteError);
    EXPECT_THROW(installer.AddFont(3, "/fonts/", "A76.ttf"), FontWriteError);
    EXPECT_THROW(installer.AddFont(0, "/fonts/", "A75.ttf"), FontWriteError);
    EXPECT_TRUE(platform.writes.empty());
    EXPECT_TRUE(installer.AddFont(2, "/fonts/", "A76.ttf"));
}

TEST(LetterfallMessageBox, HasTitleOkOnlyNoIconAndTheTextAsGiven)
{
    // A path from the environment that looks like markup must show as written.
    const QString text =
        QString::fromStdString(FontInstaller::kRefusedMessage) + QStringLiteral("\n/home/<b>x</b>/fonts/A75.ttf");
    const auto box = frmMain::CreateMessageBox(text);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Letterfall"));
    EXPECT_EQ(box->text(), text);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->standardButton(box->buttons().front()), QMessageBox::Ok);
}

} // namespace
