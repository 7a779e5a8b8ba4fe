// The saver's timers on Windows timers: they tick only while enabled, a handler may
// destroy its own timer (the age message does), and they go on ticking inside a modal
// loop, as they must behind the settings dialog of "/c".
#include "MessagePump.h"
#include "Win32SaverClock.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(SaverTimer, TicksOnlyWhileEnabled)
{
    Win32SaverClock clock(GetModuleHandleW(nullptr));
    std::unique_ptr<SaverTimer> timer = clock.CreateTimer();
    int ticks = 0;
    timer->onTimer = [&] { ++ticks; };
    EXPECT_EQ(timer->Interval(), 1000);
    timer->SetInterval(20);

    PumpFor(150);
    EXPECT_EQ(ticks, 0) << "a new timer is disabled";

    timer->SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }, 5000));

    timer->SetEnabled(false);
    const int stoppedAt = ticks;
    PumpFor(200);
    EXPECT_EQ(ticks, stoppedAt);
}

TEST(SaverTimer, MayBeDestroyedByItsOwnHandler)
{
    Win32SaverClock clock(GetModuleHandleW(nullptr));
    std::unique_ptr<SaverTimer> once = clock.CreateTimer();
    std::unique_ptr<SaverTimer> other = clock.CreateTimer();
    int onceTicks = 0;
    int otherTicks = 0;
    once->onTimer = [&] {
        ++onceTicks;
        once.reset();
    };
    other->onTimer = [&] { ++otherTicks; };
    once->SetInterval(10);
    other->SetInterval(30);
    once->SetEnabled(true);
    other->SetEnabled(true);

    ASSERT_TRUE(PumpUntil([&] { return otherTicks >= 4; }, 5000));
    EXPECT_EQ(onceTicks, 1);
    EXPECT_EQ(once, nullptr);
}

// A message box's loop stands for the settings dialog's: both are modal loops of the
// system's own.
TEST(SaverTimer, TicksInsideAModalLoop)
{
    Win32SaverClock clock(GetModuleHandleW(nullptr));
    std::unique_ptr<SaverTimer> timer = clock.CreateTimer();
    int ticks = 0;
    timer->onTimer = [&] {
        if (++ticks == 3) {
            // Closes the box, wherever it is, from inside its loop.
            EnumThreadWindows(
                GetCurrentThreadId(),
                [](HWND window, LPARAM) -> BOOL {
                    PostMessageW(window, WM_COMMAND, IDOK, 0);
                    return TRUE;
                },
                0);
        }
    };
    timer->SetInterval(30);
    timer->SetEnabled(true);

    EXPECT_EQ(MessageBoxW(nullptr, L"timers", L"SaverTimer", MB_OK), IDOK);
    EXPECT_GE(ticks, 3);
}

} // namespace
