#pragma once

#include "Source.h"

namespace temperd {

// A file that holds a number in degrees Celsius, written by some other program. The
// reading is stamped with the file's modification time, not the time it was read: if the
// writer stops, the value ages as it should instead of looking fresh forever.
class ValueFileSource : public Source {
public:
    explicit ValueFileSource(std::string path);

    std::string Describe() const override { return "value:" + m_path; }
    std::string CheckReadable() const override;
    SourceResult Read(std::time_t now) override;

    // The reading in the text of such a file, stamped measuredAt, or why there is none.
    static SourceResult Parse(std::string_view text, std::time_t measuredAt);

private:
    std::string m_path;
};

} // namespace temperd
