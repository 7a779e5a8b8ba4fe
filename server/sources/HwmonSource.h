#pragma once

#include "Source.h"

namespace temperd {

// A file holding an integer in millidegrees Celsius: the w1_therm driver's "temperature"
// attribute, or a hwmon temp*_input. Read fresh every interval, so stamped with the time
// of the read.
class HwmonSource : public Source {
public:
    explicit HwmonSource(std::string path);

    std::string Describe() const override { return "hwmon:" + m_path; }
    std::string CheckReadable() const override;
    SourceResult Read(std::time_t now) override;

    // The reading in the text of such a file, or why there is none.
    static SourceResult Parse(std::string_view text, std::time_t now);

private:
    std::string m_path;
};

} // namespace temperd
