#include "mWinTrans.h"

#include <algorithm>
#include <cmath>

namespace mWinTrans {

int TransparencyAlpha(int percent)
{
    const int clamped = std::clamp(percent, 0, 50);
    // The product is taken in double precision and rounded half to even, so values
    // such as 2.55 * 75 = 191.2499... round down exactly as the stored alpha always has.
    return static_cast<int>(std::nearbyint(2.55 * (100 - clamped)));
}

} // namespace mWinTrans
