#pragma once

#include "Source.h"

namespace temperd {

// A DS18B20 on the 1-Wire bus, read through the w1_therm driver's w1_slave file:
//   72 01 4b 46 7f ff 0e 10 57 : crc=57 YES
//   72 01 4b 46 7f ff 0e 10 57 t=23125
// The first line ends in YES when the CRC was good; the second ends in t= millidegrees.
// A NO, an empty read, 85000 (the sensor's power-on value, seen when a conversion did not
// happen) and values outside the sensor's -55..125 °C are failed reads.
class W1Source : public Source {
public:
    explicit W1Source(std::string path);

    std::string Describe() const override { return "w1:" + m_path; }
    std::string CheckReadable() const override;
    SourceResult Read(std::time_t now) override;

    // The reading in the text of a w1_slave file, or why there is none.
    static SourceResult Parse(std::string_view text, std::time_t now);

private:
    std::string m_path;
};

} // namespace temperd
