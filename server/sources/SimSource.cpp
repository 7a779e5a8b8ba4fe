#include "SimSource.h"

#include <cmath>
#include <numbers>

namespace temperd {

double SimSource::CelsiusAt(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    const double tau = 2.0 * std::numbers::pi;
    const double hour = local.tm_hour + local.tm_min / 60.0 + local.tm_sec / 3600.0;
    // Coldest around 20 January, warmest in late July; -4 to +20 °C as daily means.
    // The day of the year runs on through the day, so that midnight brings no step.
    const double seasonal = 8.0 - 12.0 * std::cos(tau * (local.tm_yday + hour / 24.0 - 20) / 365.25);
    // Highest at 15:00, lowest at 03:00.
    const double daily = 5.0 * std::cos(tau * (hour - 15.0) / 24.0);
    const double wobble = 0.7 * std::sin(tau * static_cast<double>(when) / (3.7 * 3600.0));
    return seasonal + daily + wobble;
}

SourceResult SimSource::Read(std::time_t now) { return {Reading{CelsiusAt(now), now}, {}}; }

} // namespace temperd
