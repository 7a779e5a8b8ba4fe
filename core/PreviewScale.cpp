/*
 * Scales a point size by window width over screen width.
 */
#include "PreviewScale.h"

#include <algorithm>
#include <cmath>

namespace previewscale {

double FontSize(double points, int innerWidth, int screenWidth)
{
    if (screenWidth <= 0)
        return points;
    // 36 points at 400 of 1920 pixels gives 7.
    return std::max(1.0, std::floor(points * innerWidth / screenWidth));
}

} // namespace previewscale
