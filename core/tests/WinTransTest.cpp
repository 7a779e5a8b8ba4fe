#include "mWinTrans.h"

#include <gtest/gtest.h>

#include <utility>

TEST(WinTrans, AlphaFollowsDoubleProductRoundedHalfToEven)
{
    const std::pair<int, int> cases[] = {
        {0, 255},
        {10, 229},
        {20, 204},
        {25, 191},
        {30, 178},
        {40, 153},
        {50, 127},
        // Outside the dialog's range: clamped.
        {-5, 255},
        {90, 127},
    };
    for (const auto &[percent, alpha] : cases)
        EXPECT_EQ(mWinTrans::TransparencyAlpha(percent), alpha) << "percent " << percent;
}
