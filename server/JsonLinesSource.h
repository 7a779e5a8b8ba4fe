#pragma once

#include "FlatJson.h"
#include "Source.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace temperd {

// KEY=VALUE from --match: a line is used only when its KEY holds exactly VALUE (strings
// decoded, numbers as written).
struct JsonMatch {
    std::string key;
    std::string value;
};

// JSON lines as rtl_433 -F json or an MQTT bridge print them, from a file that grows (a
// log; read from the start, then followed like tail -f, and reopened when rotated or cut)
// or from standard input ("-"). The temperature is temperature_C, else temperature_F
// converted, else temperature; the time is the line's "time" when present, else the time
// the line arrived. A log longer than a megabyte is taken up at its last 256 KiB. Lines
// that are not flat JSON objects, that do not match or carry no temperature are skipped.
// Between new lines the last matching reading stands, with its own timestamp. A growing
// file is watched with inotify, so a new line is read (and stamped) when it is written,
// not at the next scheduled read.
class JsonLinesSource : public Source {
public:
    JsonLinesSource(std::string path, std::vector<JsonMatch> matches);
    ~JsonLinesSource() override;
    JsonLinesSource(const JsonLinesSource &) = delete;
    JsonLinesSource &operator=(const JsonLinesSource &) = delete;

    std::string Describe() const override { return "json:" + path_; }
    std::string CheckReadable() const override;
    SourceResult Read(std::time_t now) override;
    int WaitFd() const override;

    // The reading one line gives, if it matches and carries a usable temperature.
    std::optional<Reading> ReadingFromLine(std::string_view line, std::time_t arrival) const;

    // rtl_433's time forms: "YYYY-MM-DD HH:MM:SS" in local time (also with "T", fractional
    // seconds, and "Z" or a +HH:MM offset), and Unix seconds as a number or digit string.
    static std::optional<std::time_t> ParseTime(const FlatJson::Value &value);

private:
    bool Open(std::string &error);
    void Close();
    bool ReopenIfReplaced();
    void TakeBytes(const char *data, std::size_t size, std::time_t now, bool &gotReading);
    void WatchFile();
    void DrainWatch();

    std::string path_;
    std::vector<JsonMatch> matches_;
    int fd_ = -1;
    int watchFd_ = -1;  // inotify on the followed file, when it is a regular file
    bool isStdin_;
    bool isRegularFile_ = false;
    bool ended_ = false;
    bool skippingLongLine_ = false;
    std::string pending_;
    std::optional<Reading> latest_;
};

}  // namespace temperd
