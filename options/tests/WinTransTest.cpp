#include "mWinTrans.h"

#include <QWidget>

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

TEST(WinTrans, SetsWindowOpacity)
{
    QWidget w;
    mWinTrans::SetTransparency(50, &w);
    EXPECT_NEAR(w.windowOpacity(), 127 / 255.0, 1e-3);
    mWinTrans::SetTransparency(0, &w);
    EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0);
}
