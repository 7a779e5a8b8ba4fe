#pragma once

#include "Source.h"

namespace temperd {

// A smooth simulated outdoor day for demonstrations and trials without a thermometer: a
// seasonal mean, a daily swing with its low before dawn and its high in mid-afternoon, and
// a slow wobble, all a pure function of the local time so every run agrees.
class SimSource : public Source {
public:
    SimSource() = default;

    std::string Describe() const override { return "sim"; }
    std::string CheckReadable() const override { return {}; }
    SourceResult Read(std::time_t now) override;

    static double CelsiusAt(std::time_t when);
};

} // namespace temperd
