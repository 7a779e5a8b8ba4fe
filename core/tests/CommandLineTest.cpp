#include "CommandLine.h"
#include "InputExitRule.h"
#include "PreviewScale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using commandline::RunMode;

struct LineCase {
    std::vector<std::string> arguments;
    std::string environment; // $XSCREENSAVER_WINDOW
    RunMode mode;
    bool host;
    std::uint32_t window;
    std::int32_t previewParent;
    bool error;
};

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, PicksTheRunModeAndTheWindow)
{
    const LineCase &c = GetParam();
    const commandline::Options o = commandline::Parse(c.arguments, c.environment);
    const std::string line = commandline::ArgumentText(c.arguments);
    EXPECT_EQ(o.mode, c.mode) << line;
    EXPECT_EQ(o.hostRun, c.host) << line;
    EXPECT_EQ(o.windowId, c.window) << line;
    EXPECT_EQ(o.previewParent, c.previewParent) << line;
    EXPECT_EQ(!o.error.empty(), c.error) << line << ": " << o.error;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(LineCase{{}, {}, RunMode::FullScreen, false, 0, 0, false},
                      LineCase{{"/s"}, {}, RunMode::FullScreen, false, 0, 0, false},
                      LineCase{{"/S"}, {}, RunMode::FullScreen, false, 0, 0, false},
                      LineCase{{"/a"}, {}, RunMode::FullScreen, false, 0, 0, false},
                      LineCase{{"/s", ""}, {}, RunMode::FullScreen, false, 0, 0, false}, // "/s " is 3 characters
                      LineCase{{"/p", "1234"}, {}, RunMode::Preview, false, 1234, 1234, false},
                      LineCase{{"/P", "0x3a00007"}, {}, RunMode::Preview, false, 0x3a00007, 0x3a00007, false},
                      LineCase{{"/p", "", "", "77"}, {}, RunMode::Preview, false, 77, 77, false},
                      LineCase{{"/p"}, {}, RunMode::Preview, false, 0, 0, true},
                      LineCase{{"/p", "window"}, {}, RunMode::Preview, false, 0, 0, true},
                      LineCase{{"/p", "12ab"}, {}, RunMode::Preview, false, 0, 12, true},
                      LineCase{{"/c:1234"}, {}, RunMode::Settings, false, 0, 1234, false},
                      // As Windows writes them: a colon, capitals, a decimal handle.
                      LineCase{{"/p:1312"}, {}, RunMode::Preview, false, 1312, 1312, false},
                      LineCase{{"/P:66618"}, {}, RunMode::Preview, false, 66618, 66618, false},
                      LineCase{{"/C:131330"}, {}, RunMode::Settings, false, 0, 131330, false},
                      LineCase{{"/p:"}, {}, RunMode::Preview, false, 0, 0, true},
                      LineCase{{"/c"}, {}, RunMode::Settings, false, 0, 0, false},
                      LineCase{{"-root"}, {}, RunMode::Preview, true, 0, 0, false},
                      LineCase{{"--root"}, "0x400001", RunMode::Preview, true, 0x400001, 0, false},
                      LineCase{{"-root", "-window-id", "99"}, "0x400001", RunMode::Preview, true, 99, 0, false},
                      LineCase{{"--window-id", "0x1e00005"}, {}, RunMode::Preview, true, 0x1e00005, 0, false},
                      LineCase{{"-window-id"}, {}, RunMode::Preview, true, 0, 0, true},
                      LineCase{{"-window-id", "-5"}, {}, RunMode::Preview, true, 0, 0, true},
                      LineCase{{}, "4194305", RunMode::Preview, true, 4194305, 0, false},
                      LineCase{{}, "garbage", RunMode::Preview, true, 0, 0, true},
                      LineCase{{"/s"}, "0x400001", RunMode::FullScreen, false, 0, 0, false}));

TEST(InfoRequest, HelpAndVersionAreTakenOnlyAsTheWholeFirstArgument)
{
    using commandline::InfoRequest;
    struct Case {
        std::vector<std::string> arguments;
        std::string environment;
        InfoRequest info;
        RunMode mode; // what the line means when it asks for no text
    };
    const std::vector<Case> cases{
        {{"--help"}, {}, InfoRequest::Help, RunMode::FullScreen},
        {{"--version"}, {}, InfoRequest::Version, RunMode::FullScreen},
        {{"--help", "/p", "5"}, {}, InfoRequest::Help, RunMode::FullScreen},
        {{"--version"}, "0x400001", InfoRequest::Version, RunMode::FullScreen},
        {{"/s", "--help"}, {}, InfoRequest::None, RunMode::FullScreen},
        {{"/c", "--version"}, {}, InfoRequest::None, RunMode::Settings},
        {{"-root", "--help"}, {}, InfoRequest::None, RunMode::Preview},
        {{"-help"}, {}, InfoRequest::None, RunMode::FullScreen},
        {{"--HELP"}, {}, InfoRequest::None, RunMode::FullScreen},
        {{"--help=all"}, {}, InfoRequest::None, RunMode::FullScreen},
        {{"--version "}, "0x400001", InfoRequest::None, RunMode::Preview},
    };
    for (const Case &c : cases) {
        const commandline::Options o = commandline::Parse(c.arguments, c.environment);
        const std::string line = commandline::ArgumentText(c.arguments);
        EXPECT_EQ(o.info, c.info) << line;
        EXPECT_EQ(o.mode, c.mode) << line;
        EXPECT_TRUE(o.error.empty()) << line << ": " << o.error;
    }
}

TEST(WindowId, AcceptsDecimalAndHexWithinThirtyTwoBitsOnly)
{
    EXPECT_EQ(commandline::ParseWindowId(" 0X1F "), 31u);
    EXPECT_EQ(commandline::ParseWindowId("4294967295"), 4294967295u);
    for (const char *bad : {"", "0", "0x", "4294967296", "0x100000000", "1.5", "1e3", "-1", "+1"})
        EXPECT_FALSE(commandline::ParseWindowId(bad).has_value()) << bad;
}

TEST(PreviewParent, TakesTheIntegerPartOfTheNumberAfterTheFirstThreeCharacters)
{
    EXPECT_EQ(commandline::PreviewParentOf("/p    1234"), 1234);
    EXPECT_EQ(commandline::PreviewParentOf("/c:1234"), 1234);
    EXPECT_EQ(commandline::PreviewParentOf("/p 12.9"), 12);
    EXPECT_EQ(commandline::PreviewParentOf("/p -7"), -7);
    EXPECT_EQ(commandline::PreviewParentOf("/s "), 0);
    EXPECT_EQ(commandline::PreviewParentOf("/p x"), 0);
    EXPECT_EQ(commandline::PreviewParentOf("/p 99999999999"), 0);
}

TEST(PreviewFont, KeepsItsProportionToTheScreenButNeverFallsBelowOnePoint)
{
    EXPECT_EQ(previewscale::FontSize(120, 152, 1920), 9);    // 9.5 rounds down
    EXPECT_EQ(previewscale::FontSize(120, 1920, 1920), 120); // a host window of full width
    EXPECT_EQ(previewscale::FontSize(13.5, 960, 1920), 6);
    EXPECT_EQ(previewscale::FontSize(120, 8, 1920), 1);
    EXPECT_EQ(previewscale::FontSize(120, 320, 0), 120);
}

TEST(InputExit, FirstPositionIsRecordedAndAnyOtherEndsTheRun)
{
    InputExitRule rule;
    EXPECT_FALSE(rule.OnMouseMove(0, 0)) << "a first sight at (0, 0) records nothing";
    EXPECT_FALSE(rule.OnMouseMove(500, 300));
    EXPECT_FALSE(rule.OnMouseMove(500, 300)) << "same place again";
    EXPECT_TRUE(rule.OnMouseMove(501, 300));
    EXPECT_TRUE(rule.OnMouseMove(500, 299));
    EXPECT_FALSE(rule.OnMouseMove(500, 300)) << "the recorded position never moves";
}

} // namespace
