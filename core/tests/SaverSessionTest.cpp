// One run of the saver from load to unload, with a window that only writes down what it
// is asked to do: the run modes, the box of a failed bind or start, the input that ends a
// run, and the unload steps with their order.
#include "FakeClock.h"
#include "FakeSocket.h"
#include "FakeView.h"
#include "FontObject.h"
#include "MemoryStore.h"
#include "ReadingProtocol.h"
#include "SaverSession.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

class FakeWindow : public SessionWindow {
public:
    std::string RunFullScreen() override
    {
        calls.push_back("full screen");
        return fullScreenError;
    }
    std::string RunPreview(const commandline::Options &options) override
    {
        calls.push_back("preview");
        previewWindow = options.windowId;
        return previewError;
    }
    void ShowSettings() override
    {
        calls.push_back("settings");
        if (duringSettings)
            duringSettings();
    }
    void RestoreDesktop() override { calls.push_back("restore"); }
    void ShowFailure(const Failure &failure) override
    {
        calls.push_back("failure");
        failures.push_back(failure);
    }
    void ReportError(const std::string &line) override { errors.push_back(line); }
    void EndProcess(int status) override
    {
        calls.push_back("end " + std::to_string(status));
        endStatus = status;
    }

    std::vector<std::string> calls;
    std::vector<Failure> failures;
    std::vector<std::string> errors;
    std::optional<int> endStatus;
    std::uint32_t previewWindow = 0;
    std::string fullScreenError;
    std::string previewError;
    std::function<void()> duringSettings;
};

struct SessionHarness {
    FakeWindow window;
    FakeView view;
    FontObject font;
    FakeSocket socket;
    FakeClock clock{DateTime(CalendarDate{2026, 3, 1}, ClockTime{12, 0, 0})};
    MemoryStore store;
    SaverSession session{window,
                         view,
                         font,
                         socket,
                         clock,
                         store,
                         {std::string(readingprotocol::kTagNivalisX), ReadingExchange::ErrorPolicy::KeepSocket,
                          LocaleInfo::C(), [] { return 0.5; }}};

    bool ReadingWritten() const { return store.Read("Settings", "Temper", "") != ""; }
};

commandline::Options ModeOptions(commandline::RunMode mode)
{
    commandline::Options options;
    options.mode = mode;
    return options;
}

struct BindCase {
    int number;
    const char *title;
    const char *text;
};

void PrintTo(const BindCase &c, std::ostream *os) { *os << "error " << c.number; }

class FailedBind : public ::testing::TestWithParam<BindCase> {};

TEST_P(FailedBind, ShowsItsBoxAndEndsWithoutTheUnloadSteps)
{
    const BindCase &c = GetParam();
    SessionHarness h;
    h.socket.failBind = true;
    h.socket.bindError = c.number;

    EXPECT_EQ(h.session.Load(commandline::Options{}), std::optional<int>(1));
    ASSERT_EQ(h.window.failures.size(), 1u);
    EXPECT_EQ(h.window.failures[0].title, c.title);
    EXPECT_EQ(h.window.failures[0].text, c.text);
    EXPECT_TRUE(h.window.errors.empty());
    EXPECT_TRUE(h.socket.sent.empty());
    EXPECT_EQ(h.store.writes, 0) << "the store was written";
    // No window was shown, and neither the cursor nor the system's flag was touched.
    EXPECT_EQ(h.window.calls, std::vector<std::string>{"failure"});
}

// A socket library that cannot start tells the user what a failed bind does, on every
// platform, says so on the error output too, and ends the program with status 1.
TEST_P(FailedBind, StartFailureShowsTheSameBoxAndNamesTheErrorOnTheErrorOutput)
{
    const BindCase &c = GetParam();
    const SessionWindow::Failure shown = SaverSession::StartFailure({c.number, "Address already in use."});
    EXPECT_EQ(shown.title, c.title);
    EXPECT_EQ(shown.text, c.text);
    EXPECT_EQ(shown.status, 1);
    EXPECT_EQ(shown.line,
              "the socket library cannot start: Address already in use. (" + std::to_string(c.number) + ")");
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, FailedBind,
    ::testing::Values(BindCase{87, "Блокировано открытие порта...",
                               "Какая-то программа защиты не даёт работать с сетью.\r\n"
                               "Возможно антивирус или фаервол.\r\nРабота программы невозможна!"},
                      BindCase{10048, "Ошибка загрузки: Form_Load Error", "Номер: 10048\r\nAddress already in use."}),
    [](const ::testing::TestParamInfo<BindCase> &info) { return "Error" + std::to_string(info.param.number); });

// A stop while the box of a failed bind is up ends as that failure does, with status 1
// and without the unload steps that would write the store; at any other time it unloads.
TEST(SessionStop, AfterAFailedBindEndsWithStatusOneElseUnloads)
{
    SessionHarness failed;
    failed.socket.failBind = true;
    ASSERT_EQ(failed.session.Load(commandline::Options{}), std::optional<int>(1));
    failed.session.Stop();
    EXPECT_EQ(failed.window.endStatus, 1);
    EXPECT_EQ(failed.store.writes, 0);
    EXPECT_EQ(failed.window.calls, (std::vector<std::string>{"failure", "end 1"}));

    SessionHarness running;
    ASSERT_EQ(running.session.Load(commandline::Options{}), std::nullopt);
    running.session.Stop();
    EXPECT_EQ(running.window.endStatus, 0);
    EXPECT_TRUE(running.ReadingWritten());
}

TEST(FullScreenRun, EndsOnAMoveButNotOnTheFirstPositionThenUnloadsInOrderOnce)
{
    SessionHarness h;
    ASSERT_EQ(h.session.Load(commandline::Options{}), std::nullopt);
    EXPECT_FALSE(h.session.IsPreview());
    EXPECT_FALSE(h.session.Engine().Ticks().noRefocus);
    EXPECT_FALSE(h.socket.sent.empty()) << "the first poll goes out at start";
    // The label took its first random place, halfway across what is left of the window.
    EXPECT_EQ(h.view.label.left, (1920 - 6 * FakeView::kCharWidth) / 2);
    EXPECT_EQ(h.view.label.top, (1080 - 150) / 2);

    // The position the pointer has when the window appears is only recorded; a first
    // sight at exactly (0, 0) is no recorded position.
    h.session.OnMouseMove(0, 0);
    h.session.OnMouseMove(300, 200);
    h.session.OnMouseMove(300, 200);
    EXPECT_FALSE(h.window.endStatus);
    h.session.OnMouseMove(301, 200);
    EXPECT_EQ(h.window.endStatus, 0);
    EXPECT_TRUE(h.ReadingWritten());
    EXPECT_EQ(h.window.calls, (std::vector<std::string>{"full screen", "restore", "end 0"}));

    // A window that closes after the run ended, or more input, changes nothing.
    const int writes = h.store.writes;
    h.session.Unload();
    h.session.OnKeyDown();
    EXPECT_EQ(h.store.writes, writes);
    EXPECT_EQ(h.window.calls.size(), 3u);
}

TEST(FullScreenRun, EndsOnAnyKeyOrButton)
{
    for (const bool key : {true, false}) {
        SessionHarness h;
        ASSERT_EQ(h.session.Load(commandline::Options{}), std::nullopt);
        if (key)
            h.session.OnKeyDown();
        else
            h.session.OnMouseDown();
        EXPECT_EQ(h.window.endStatus, 0) << (key ? "key" : "button");
        EXPECT_TRUE(h.ReadingWritten());
    }
}

TEST(FullScreenRun, AWindowThatCannotBeMadeEndsWithStatusOneAndItsReason)
{
    SessionHarness h;
    h.window.fullScreenError = "cannot make the saver's window (error 8)";
    EXPECT_EQ(h.session.Load(commandline::Options{}), std::optional<int>(1));
    EXPECT_EQ(h.window.errors, std::vector<std::string>{"cannot make the saver's window (error 8)"});
    EXPECT_FALSE(h.window.endStatus);
    EXPECT_EQ(h.store.writes, 0);
}

TEST(PreviewRun, IgnoresAllInputAndNeverTakesTheFocus)
{
    SessionHarness h;
    commandline::Options options = ModeOptions(commandline::RunMode::Preview);
    options.windowId = 1234;
    options.previewParent = 1234;
    ASSERT_EQ(h.session.Load(options), std::nullopt);
    EXPECT_EQ(h.window.previewWindow, 1234u);
    EXPECT_TRUE(h.session.IsPreview());
    EXPECT_EQ(h.session.State().PreviewParent, 1234);
    EXPECT_TRUE(h.session.Engine().Ticks().noRefocus);

    h.session.OnMouseMove(10, 10);
    h.session.OnMouseMove(20, 20);
    h.session.OnKeyDown();
    h.session.OnMouseDown();
    EXPECT_FALSE(h.window.endStatus);
    EXPECT_EQ(h.window.calls, std::vector<std::string>{"preview"});

    // The host's window goes: the unload steps, without a cursor or flag to give back
    // beyond what the window itself knows it changed.
    h.session.Unload();
    EXPECT_EQ(h.window.calls, (std::vector<std::string>{"preview", "restore", "end 0"}));
    EXPECT_TRUE(h.ReadingWritten());
}

TEST(PreviewRun, AWindowThatCannotBeUsedEndsWithStatusTwoWithoutTheUnloadSteps)
{
    SessionHarness h;
    h.window.previewError = "there is no window 0x4d2 (1234) to draw in";
    EXPECT_EQ(h.session.Load(ModeOptions(commandline::RunMode::Preview)), std::optional<int>(2));
    EXPECT_EQ(h.window.errors, std::vector<std::string>{"there is no window 0x4d2 (1234) to draw in"});
    EXPECT_FALSE(h.window.endStatus);
    EXPECT_FALSE(h.ReadingWritten());
}

// "/c": the dialog over the hidden window, its timers running behind it without taking
// the focus; closing it, whichever button, writes the last reading and gives the system
// its saver back.
TEST(SettingsRun, ShowsTheDialogThenUnloads)
{
    SessionHarness h;
    bool refocusOffDuringDialog = false;
    h.window.duringSettings = [&] { refocusOffDuringDialog = h.session.Engine().Ticks().noRefocus; };
    commandline::Options options = ModeOptions(commandline::RunMode::Settings);
    options.previewParent = 1234;
    EXPECT_EQ(h.session.Load(options), std::nullopt);
    EXPECT_TRUE(refocusOffDuringDialog);
    EXPECT_FALSE(h.session.IsPreview());
    EXPECT_EQ(h.session.State().PreviewParent, 1234) << "the dialog's owner on Windows";
    EXPECT_EQ(h.window.calls, (std::vector<std::string>{"settings", "restore", "end 0"}));
    EXPECT_TRUE(h.ReadingWritten());
}

TEST(Unload, AReadingThatCannotBeWrittenIsReportedAndTheRunStillEnds)
{
    SessionHarness h;
    ASSERT_EQ(h.session.Load(commandline::Options{}), std::nullopt);
    h.store.broken = true;
    h.session.OnKeyDown();
    EXPECT_EQ(h.window.errors, std::vector<std::string>{"the last reading was not saved: the store is broken"});
    EXPECT_EQ(h.window.endStatus, 0);
}

} // namespace
