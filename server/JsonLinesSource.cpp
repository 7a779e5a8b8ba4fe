#include "JsonLinesSource.h"

#include "Reading.h"
#include "ReadingProtocol.h"
#include "TextInput.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace temperd {

namespace {

// A line longer than this is no sensor report; it is dropped up to its end so that a
// runaway writer cannot make the server buffer without bound.
constexpr std::size_t MaxLineBytes = 64 * 1024;
// At most this much is taken per read, so a huge log at start-up is worked through over
// a few reads instead of one long stall.
constexpr std::size_t MaxBytesPerRead = 16 * 1024 * 1024;
// A long log is taken up near its end: only its latest lines matter, and working through
// months of them first would answer with stale readings for a long while.
constexpr off_t LongLogBytes = 1024 * 1024;
constexpr off_t LogTailBytes = 256 * 1024;

// A log line quotes at most this much of what a line held.
constexpr std::size_t MaxExampleBytes = 160;

std::optional<double> NumberIn(const FlatJsonLine::Value &value)
{
    if (value.kind == FlatJsonLine::Kind::Number)
        return value.number;
    if (value.kind == FlatJsonLine::Kind::String)
        return TextInput::ParseNumber(value.text);
    return std::nullopt;
}

std::string Example(std::string text)
{
    if (text.size() > MaxExampleBytes)
        text = text.substr(0, MaxExampleBytes) + "...";
    return text;
}

} // namespace

JsonLinesSource::JsonLinesSource(std::string path, std::vector<JsonMatch> matches)
    : path_(std::move(path)), matches_(std::move(matches)), isStdin_(path_ == "-")
{
}

JsonLinesSource::~JsonLinesSource()
{
    Close();
    if (watchFd_ >= 0)
        ::close(watchFd_);
}

void JsonLinesSource::WatchFile()
{
    // Without inotify (or over its limits) the file is still read on schedule.
    if (watchFd_ < 0)
        watchFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watchFd_ >= 0)
        ::inotify_add_watch(watchFd_, path_.c_str(), IN_MODIFY | IN_MOVE_SELF | IN_DELETE_SELF);
}

void JsonLinesSource::DrainWatch()
{
    if (watchFd_ < 0)
        return;
    alignas(inotify_event) char events[4096];
    while (::read(watchFd_, events, sizeof events) > 0) {
    }
}

std::string JsonLinesSource::CheckReadable() const
{
    if (isStdin_)
        return {};
    // O_NONBLOCK so that checking a FIFO without a writer does not hang the start.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return TextInput::ErrorText(errno);
    struct stat info {};
    const bool isDirectory = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    ::close(fd);
    return isDirectory ? std::string("is a directory") : std::string();
}

bool JsonLinesSource::Open(std::string &error)
{
    if (isStdin_) {
        fd_ = STDIN_FILENO;
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    } else {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) {
            error = TextInput::ErrorText(errno);
            return false;
        }
    }
    struct stat info {};
    isRegularFile_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
    if (isRegularFile_)
        WatchFile(); // again after a rotation: the new file is another inode
    pending_.clear();
    skippingLongLine_ = false;
    if (isRegularFile_ && info.st_size > LongLogBytes) {
        ::lseek(fd_, info.st_size - LogTailBytes, SEEK_SET);
        skippingLongLine_ = true; // the line cut in two there is dropped
    }
    return true;
}

void JsonLinesSource::Close()
{
    if (fd_ >= 0 && !isStdin_)
        ::close(fd_);
    fd_ = -1;
}

bool JsonLinesSource::ReopenIfReplaced()
{
    struct stat open {
    }, named{};
    if (::fstat(fd_, &open) != 0)
        return false;
    if (::stat(path_.c_str(), &named) == 0 && (named.st_ino != open.st_ino || named.st_dev != open.st_dev)) {
        Close();
        return true;
    }
    const off_t offset = ::lseek(fd_, 0, SEEK_CUR);
    if (offset > open.st_size) {
        // Cut short in place (copytruncate): start over from its beginning.
        ::lseek(fd_, 0, SEEK_SET);
        pending_.clear();
        skippingLongLine_ = false;
    }
    return false;
}

int JsonLinesSource::WaitFd() const
{
    if (isRegularFile_)
        return watchFd_;
    return ended_ ? -1 : fd_;
}

void JsonLinesSource::TakeBytes(const char *data, std::size_t size, std::time_t now, bool &gotReading)
{
    std::string_view chunk(data, size);
    while (!chunk.empty()) {
        const auto lineEnd = chunk.find('\n');
        const std::string_view piece = chunk.substr(0, lineEnd);
        if (skippingLongLine_) {
            if (lineEnd != std::string_view::npos)
                skippingLongLine_ = false;
        } else if (pending_.size() + piece.size() > MaxLineBytes) {
            pending_.clear();
            skippingLongLine_ = lineEnd == std::string_view::npos;
        } else {
            pending_.append(piece);
            if (lineEnd != std::string_view::npos) {
                TakeLine(pending_, now, gotReading);
                pending_.clear();
            }
        }
        if (lineEnd == std::string_view::npos)
            break;
        chunk.remove_prefix(lineEnd + 1);
    }
}

void JsonLinesSource::TakeLine(std::string_view line, std::time_t now, bool &gotReading)
{
    Dropped dropped;
    if (auto reading = ReadingFromLine(line, now, &dropped)) {
        latest_ = reading;
        gotReading = true;
        return;
    }
    if (dropped.kind.empty())
        return;
    lastDropped_ = dropped;
    if (toldKinds_.insert(dropped.kind).second)
        note_ += (note_.empty() ? "dropped " : "; dropped ") + dropped.Text();
}

SourceResult JsonLinesSource::Read(std::time_t now)
{
    if (ended_)
        return {std::nullopt, "input ended"};
    // Whatever the watch saw is read now, so it must not wake the poller again.
    DrainWatch();
    if (fd_ >= 0 && isRegularFile_ && ReopenIfReplaced())
        pending_.clear();
    if (fd_ < 0) {
        std::string error;
        if (!Open(error))
            return {std::nullopt, error};
    }
    bool gotReading = false;
    std::size_t taken = 0;
    char buffer[8192];
    while (taken < MaxBytesPerRead) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (got < 0) {
            const std::string error = TextInput::ErrorText(errno);
            Close();
            return {std::nullopt, error};
        }
        if (got == 0) {
            if (isStdin_)
                ended_ = true;
            else if (!isRegularFile_)
                Close(); // a FIFO whose writer left: open it again next time
            break;
        }
        taken += static_cast<std::size_t>(got);
        TakeBytes(buffer, static_cast<std::size_t>(got), now, gotReading);
    }
    SourceResult result;
    result.note = std::exchange(note_, {});
    if (gotReading || (latest_ && !ended_))
        result.reading = latest_;
    else if (ended_)
        result.error = "input ended";
    else if (lastDropped_)
        result.error = "no matching reading yet; the last line meant for us was dropped: " + lastDropped_->Text();
    else
        result.error = "no matching reading yet";
    return result;
}

std::optional<Reading> JsonLinesSource::ReadingFromLine(std::string_view line, std::time_t arrival,
                                                        Dropped *dropped) const
{
    return ReadingFromLine(line, matches_, arrival, dropped);
}

std::optional<Reading> JsonLinesSource::ReadingFromLine(std::string_view line, const std::vector<JsonMatch> &matches,
                                                        std::time_t arrival, Dropped *dropped)
{
    Dropped why;
    const auto reading = [&]() -> std::optional<Reading> {
        std::string error;
        const std::optional<FlatJsonLine> object = FlatJsonLine::Parse(line, error);
        if (!object) {
            // A blank line is no report at all.
            if (!TextInput::Trim(line).empty())
                why = {"a line that is not a flat JSON object", Example(error)};
            return std::nullopt;
        }
        for (const JsonMatch &match : matches) {
            const FlatJsonLine::Value *value = object->Find(match.key);
            if (value == nullptr || value->text != match.value)
                return std::nullopt;
        }
        // The first of the three fields that holds a number counts, even one out of range;
        // one that holds something else gives way to the next.
        std::optional<double> celsius;
        const char *unusable = nullptr;
        for (const char *key : {"temperature_C", "temperature_F", "temperature"}) {
            const FlatJsonLine::Value *value = object->Find(key);
            if (value == nullptr)
                continue;
            celsius = NumberIn(*value);
            if (!celsius) {
                if (unusable == nullptr)
                    unusable = key;
                continue;
            }
            if (std::string_view(key) == "temperature_F")
                celsius = (*celsius - 32.0) * 5.0 / 9.0;
            break;
        }
        if (!celsius) {
            if (unusable != nullptr)
                why = {std::string("a \"") + unusable + "\" that is not a number",
                       Example(object->Find(unusable)->text)};
            return std::nullopt; // else another kind of sensor: no temperature in its lines
        }
        if (!IsPlausibleCelsius(*celsius)) {
            why = {"a temperature out of range", readingprotocol::FormatCelsius(*celsius) + " °C"};
            return std::nullopt;
        }
        std::time_t when = arrival;
        if (const FlatJsonLine::Value *time = object->Find("time")) {
            const auto parsed = ParseTime(*time, arrival);
            if (!parsed) {
                // A time we cannot read must not pass for "now".
                why = {"a \"time\" that is not understood", Example(time->text)};
                return std::nullopt;
            }
            when = std::min(*parsed, arrival);
        }
        return Reading{*celsius, when};
    }();
    if (dropped != nullptr)
        *dropped = why;
    return reading;
}

std::optional<std::time_t> JsonLinesSource::ParseTime(const FlatJsonLine::Value &value, std::time_t arrival)
{
    if (value.kind == FlatJsonLine::Kind::Number)
        return value.number >= 0 && value.number < 253402300800.0
                   ? std::optional<std::time_t>(static_cast<std::time_t>(value.number))
                   : std::nullopt;
    if (value.kind != FlatJsonLine::Kind::String)
        return std::nullopt;
    const std::string &text = value.text;
    // rtl_433 -r writes the offset into the recording; the line is as fresh as its arrival.
    if (text.size() > 2 && text.front() == '@' && text.back() == 's') {
        const std::string_view offset = std::string_view(text).substr(1, text.size() - 2);
        if (offset.find_first_not_of("0123456789.") != std::string_view::npos || !TextInput::ParseNumber(offset))
            return std::nullopt;
        return arrival;
    }
    if (!text.empty() && text.find_first_not_of("0123456789.") == std::string::npos) {
        const auto seconds = TextInput::ParseNumber(text);
        if (!seconds || *seconds < 0 || *seconds >= 253402300800.0)
            return std::nullopt;
        return static_cast<std::time_t>(*seconds);
    }
    // Fixed positions: "YYYY-MM-DD HH:MM:SS", with "T" allowed for the blank.
    const auto digitsAt = [&text](std::size_t at, std::size_t count) -> int {
        if (at + count > text.size())
            return -1;
        int number = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            number = number * 10 + (text[i] - '0');
        }
        return number;
    };
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') || text[13] != ':'
        || text[16] != ':')
        return std::nullopt;
    const int year = digitsAt(0, 4), month = digitsAt(5, 2), day = digitsAt(8, 2);
    const int hour = digitsAt(11, 2), minute = digitsAt(14, 2), second = digitsAt(17, 2);
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0
        || minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    std::string_view rest = std::string_view(text).substr(19);
    if (!rest.empty() && rest.front() == '.') {
        rest.remove_prefix(1);
        const auto digits = rest.find_first_not_of("0123456789");
        if (digits == 0)
            return std::nullopt;
        rest.remove_prefix(digits == std::string_view::npos ? rest.size() : digits);
    }
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    if (rest.empty()) {
        fields.tm_isdst = -1;
        const std::time_t local = std::mktime(&fields);
        return local == static_cast<std::time_t>(-1) ? std::nullopt : std::optional<std::time_t>(local);
    }
    long offset = 0;
    if (rest != "Z") {
        const std::string zone(rest);
        const bool colon = zone.size() == 6 && zone[3] == ':';
        if ((zone.size() != 5 && !colon) || (zone[0] != '+' && zone[0] != '-'))
            return std::nullopt;
        const auto twoDigits = [&zone](std::size_t at) {
            return zone[at] >= '0' && zone[at] <= '9' && zone[at + 1] >= '0' && zone[at + 1] <= '9'
                       ? (zone[at] - '0') * 10 + (zone[at + 1] - '0')
                       : -1;
        };
        const int offsetHours = twoDigits(1), offsetMinutes = twoDigits(colon ? 4 : 3);
        if (offsetHours < 0 || offsetHours > 14 || offsetMinutes < 0 || offsetMinutes > 59)
            return std::nullopt;
        offset = (offsetHours * 3600L + offsetMinutes * 60L) * (zone[0] == '-' ? -1 : 1);
    }
    const std::time_t utc = timegm(&fields);
    if (utc == static_cast<std::time_t>(-1))
        return std::nullopt;
    return utc - offset;
}

} // namespace temperd
