/*
 * Tests FontInstaller against FakeFontPlatform with two tiny fake fonts, and tests the box frmMain
 * builds. One parameterized test walks a table of failure points and checks the message, the
 * result and the exact ordered calls made, which shows the install stops at the first failure.
 * Further tests check that each file gets its own bytes, that AddFont rejects an id and name that
 * do not belong together, and the box's title, button, icon and text format.
 */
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

// The two arrays differ in length and content, so writing one font's bytes under the other's name
// would show up.
const std::array<unsigned char, 4> kFirstBytes{0x00, 0x01, 0x00, 0x00};
const std::array<unsigned char, 3> kSecondBytes{'t', 'r', 'u'};
const std::array<embeddedfonts::EmbeddedFont, 2> kTwoFonts{{
    {"A75.ttf", kFirstBytes},
    {"A76.ttf", kSecondBytes},
}};

// These are the fake's default folder "/fonts/" joined with each carried file name.
const std::string kFirst = "/fonts/A75.ttf";
const std::string kSecond = "/fonts/A76.ttf";
const std::string kNl = "\n";

// writes and registrations are the exact calls expected, in order. announcements is only a count,
// since every announcement must name "/fonts/".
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

// Gives gtest the case's name to print instead of a byte dump of the struct.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class InstallOutcome : public ::testing::TestWithParam<Case> {};

TEST_P(InstallOutcome, StopsAtTheFirstFailureWithItsMessage)
{
    const Case &c = GetParam();
    FakeFontPlatform platform;
    platform.folder = c.folder;
    platform.unwritable = c.unwritable;
    platform.refused = c.refused;

    const FontInstaller::Outcome outcome = FontInstaller(platform, kTwoFonts).Run();

    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.installed, c.installed);
    EXPECT_EQ(platform.writes, c.writes);
    EXPECT_EQ(platform.registrations, c.registrations);
    EXPECT_EQ(platform.announcements.size(), c.announcements);
    // FolderWithoutTrailingSlash also expects "/fonts/" here, so the announced folder ends in a
    // slash whichever form the platform reported.
    for (const std::string &announced : platform.announcements)
        EXPECT_EQ(announced, "/fonts/");
}

const FontPlatform::Folder kFonts{"/fonts/", {}};

// The counts pin down the order of steps: write, then register, then announce, per font.
// FirstRefused announces nothing while SecondRefused announces once; an unwritable file is never
// registered. NoFolder has no reason, so its message has no second line.
INSTANTIATE_TEST_SUITE_P(
    Letterfall, InstallOutcome,
    ::testing::Values(Case{"BothInstalled",
                           kFonts,
                           {},
                           {},
                           FontInstaller::kSuccessMessage,
                           {kFirst, kSecond},
                           {kFirst, kSecond},
                           2,
                           true},
                      Case{"FolderWithoutTrailingSlash",
                           {"/fonts", {}},
                           {},
                           {},
                           FontInstaller::kSuccessMessage,
                           {kFirst, kSecond},
                           {kFirst, kSecond},
                           2,
                           true},
                      Case{"NoFolder", {}, {}, {}, FontInstaller::kNoFolderMessage, {}, {}, 0, false},
                      Case{"FolderNotCreated",
                           {{}, "/x/fonts: Not a directory"},
                           {},
                           {},
                           FontInstaller::kNoFolderMessage + kNl + "/x/fonts: Not a directory",
                           {},
                           {},
                           0,
                           false},
                      Case{"FirstRefused",
                           kFonts,
                           {},
                           {kFirst},
                           FontInstaller::kRefusedMessage + kNl + kFirst,
                           {kFirst},
                           {kFirst},
                           0,
                           false},
                      Case{"SecondRefused",
                           kFonts,
                           {},
                           {kSecond},
                           FontInstaller::kRefusedMessage + kNl + kSecond,
                           {kFirst, kSecond},
                           {kFirst, kSecond},
                           1,
                           false},
                      Case{"FirstUnwritable",
                           kFonts,
                           {kFirst},
                           {},
                           FontInstaller::kRefusedMessage + kNl + kFirst + kNl + "Permission denied",
                           {kFirst},
                           {},
                           0,
                           false},
                      Case{"SecondUnwritable",
                           kFonts,
                           {kSecond},
                           {},
                           FontInstaller::kRefusedMessage + kNl + kSecond + kNl + "Permission denied",
                           {kFirst, kSecond},
                           {kFirst},
                           1,
                           false}),
    [](const ::testing::TestParamInfo<Case> &info) { return info.param.name; });

TEST(FontInstaller, WritesEachFontsOwnBytesUnderItsOwnName)
{
    FakeFontPlatform platform;
    // The fake's default folder "/fonts/" is used here, so the paths are kFirst and kSecond.
    ASSERT_TRUE(FontInstaller(platform, kTwoFonts).Run().installed);
    EXPECT_EQ(platform.files.at(kFirst), std::vector<unsigned char>(kFirstBytes.begin(), kFirstBytes.end()));
    EXPECT_EQ(platform.files.at(kSecond), std::vector<unsigned char>(kSecondBytes.begin(), kSecondBytes.end()));
}

TEST(FontInstaller, AddFontRejectsAFontItDoesNotCarry)
{
    FakeFontPlatform platform;
    FontInstaller installer(platform, kTwoFonts);
    // Place and name must match, as a resource was found by id and type together.
    EXPECT_THROW(installer.AddFont(2, "/fonts/", "A75.ttf"), FontWriteError);
    EXPECT_THROW(installer.AddFont(3, "/fonts/", "A76.ttf"), FontWriteError);
    EXPECT_THROW(installer.AddFont(0, "/fonts/", "A75.ttf"), FontWriteError);
    // Every rejection comes before any write reaches the platform.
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
    // Exactly one button, so Return or Escape can only mean OK.
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->standardButton(box->buttons().front()), QMessageBox::Ok);
}

} // namespace
