#include "Harness.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int32_t kGreen = 65280;
constexpr std::int32_t kRed = 255;

// Advances the fake clock to the given milliseconds since the start.
void AdvanceTo(SaverHarness &h, std::int64_t at) { h.clock.Advance(at - h.clock.Elapsed()); }

TEST(SaverFirstStart, ShowsTheBuiltInReadingAndItsAgeInRedForASecondAndAHalfEveryFifteen)
{
    SaverHarness h;
    h.Load();
    EXPECT_EQ(h.view.text, "-34.6 ");
    EXPECT_EQ(h.view.color, kGreen);
    EXPECT_EQ(h.view.background, 0);
    EXPECT_EQ(h.view.font.Name, "Times New Roman");
    EXPECT_EQ(h.state.PollTimeout, 90);

    for (std::int64_t check = 15000; check <= 45000; check += 15000) {
        AdvanceTo(h, check - 1);
        EXPECT_EQ(h.view.text, "-34.6 ") << "before the check at " << check;
        AdvanceTo(h, check);
        EXPECT_TRUE(h.view.text.ends_with(' '));
        EXPECT_NE(h.view.text.find(':'), std::string::npos) << h.view.text;
        EXPECT_EQ(h.view.color, kRed);
        AdvanceTo(h, check + 1499);
        EXPECT_EQ(h.view.color, kRed);
        AdvanceTo(h, check + 1500);
        EXPECT_EQ(h.view.text, "-34.6 ");
        EXPECT_EQ(h.view.color, kGreen);
        EXPECT_FALSE(h.state.AgeShown);
    }
}

struct AgeCase {
    const char *name;
    std::int64_t ageAtCheck; // seconds
    const char *onlyWhenStale;
    bool shown;
};

class AgeMessageTest : public ::testing::TestWithParam<AgeCase> {};

TEST_P(AgeMessageTest, ShownOnlyPastSeventeenMinutesUnlessAlwaysAsked)
{
    const AgeCase &c = GetParam();
    SaverHarness h;
    h.StoreReadingAged(c.ageAtCheck - 15);
    h.Set(mPublic::kSectionSSaver, "IfNotUpd", c.onlyWhenStale);
    h.Load();
    AdvanceTo(h, 15000);
    EXPECT_EQ(h.state.AgeShown, c.shown) << h.view.text;
    EXPECT_EQ(h.view.color, c.shown ? kRed : kGreen);
}

INSTANTIATE_TEST_SUITE_P(Ages, AgeMessageTest,
                         ::testing::Values(AgeCase{"Exactly1020", 1020, "True", false},
                                           AgeCase{"Just1021", 1021, "1", true},
                                           AgeCase{"FreshButAlways", 5, "False", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SaverAgeMessage, ReplyDuringTheMessageReachesTheLabelWhenItEnds)
{
    SaverHarness h;
    h.Load(); // row 0 guessed from 10.17.32.99; its first address was polled at 0 s
    AdvanceTo(h, 15000);
    ASSERT_TRUE(h.state.AgeShown);
    const std::string ageText = h.view.text;

    h.socket.Deliver("07.12.2012 09:24:00 -2.5", "10.17.32.16");
    EXPECT_DOUBLE_EQ(h.state.ReadingTemperature, -2.5);
    EXPECT_EQ(h.store.Read(mPublic::kSectionSettings, "Temper", {}), "-2.5");
    EXPECT_EQ(h.view.text, ageText);

    AdvanceTo(h, 16500);
    EXPECT_EQ(h.view.text, "-2.5 ");
    EXPECT_EQ(h.view.color, kGreen);
}

TEST(SaverAgeMessage, ChecksAsOftenAsTheMessageLastsKeepItUp)
{
    SaverHarness h;
    h.Set(mPublic::kSectionSSaver, "TViewPeriod", "1"); // 3 s
    h.Set(mPublic::kSectionSSaver, "TOutTime", "6");    // 3 s
    h.Load();
    for (std::int64_t at = 3000; at <= 30000; at += 1000) {
        AdvanceTo(h, at);
        EXPECT_TRUE(h.state.AgeShown) << "at " << at;
    }
}

TEST(SaverMainTick, PollsWhenThePeriodIsOver)
{
    SaverHarness h;
    h.Set(mPublic::kSectionSettings, "NumIP", "1");
    h.Set(mPublic::kSectionSettings, "TimeOut", "45");
    h.Load();
    AdvanceTo(h, 44999);
    EXPECT_EQ(h.socket.sent.size(), 1u);
    AdvanceTo(h, 45000);
    EXPECT_EQ(h.socket.sent.size(), 2u);
    AdvanceTo(h, 90000);
    EXPECT_EQ(h.socket.sent.size(), 3u);
}

TEST(SaverMainTick, MovesTheLabelEveryTenthTickAndRefocusesEverySixthInFullScreenOnly)
{
    for (const bool noRefocus : {false, true}) {
        SaverHarness h;
        h.Set(mPublic::kSectionSettings, "NumIP", "1");
        h.Load();
        h.engine.Ticks().noRefocus = noRefocus;
        h.random = 0.25;
        const ViewRect start = h.view.LabelRect();

        AdvanceTo(h, 9000);
        EXPECT_EQ(h.view.LabelRect(), start);
        AdvanceTo(h, 10000);
        const ViewRect moved = h.view.LabelRect();
        EXPECT_EQ(moved.width, start.width);
        EXPECT_EQ(moved.height, start.height);
        EXPECT_EQ(moved.left, (1920 - start.width) / 4);
        EXPECT_EQ(moved.top, (1080 - start.height) / 4);

        AdvanceTo(h, 12000);
        EXPECT_EQ(h.view.focusTaken, noRefocus ? 0 : 2);
    }
}

TEST(SaverLabelPlace, LabelWiderThanTheWindowIsPlacedLeftOfTheEdge)
{
    SaverHarness h;
    h.Load();
    h.view.SetLabelText(std::string(40, '8')); // 2400 px on a 1920 px window
    h.random = 0.5;
    h.engine.Display().MoveLabel();
    EXPECT_EQ(h.view.LabelRect().left, -240);
    EXPECT_EQ(h.view.LabelRect().top, (1080 - 150) / 2);
}

TEST(SaverLabelPlace, GrowingTextKeepsTheRightEdgeButNeverLeavesTheWindow)
{
    SaverHarness h;
    h.Load();
    h.view.MoveLabelTo(1000, 50);
    const int right = h.view.LabelRect().Right();
    h.state.DisplayFormat = 4; // "-34.6 °C "
    h.engine.Display().ShowTemperature();
    EXPECT_EQ(h.view.LabelRect().Right(), right);

    h.state.DisplayFormat = 0;
    h.engine.Display().ShowTemperature(); // 6 characters, 360 px
    h.view.MoveLabelTo(10, 50);
    h.state.DisplayFormat = 4;
    const int clearsBefore = h.view.clears;
    h.engine.Display().ShowTemperature(); // 9 characters: the left edge would be at -170
    EXPECT_EQ(h.view.LabelRect().left, 0);
    EXPECT_EQ(h.view.LabelRect().top, 50);
    EXPECT_GT(h.view.clears, clearsBefore);
}

} // namespace
