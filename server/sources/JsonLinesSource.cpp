#include "JsonLinesSource.h"

#include "Reading.h"
#include "TextInput.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace temperd {

namespace {

// A line longer than this is no sensor report; it is dropped up to its end so that a
// runaway writer cannot make the server buffer without bound.
constexpr std::size_t kMaxLineBytes = 64 * 1024;
// At most this much is taken per read, so a huge log at start-up is worked through over
// a few reads instead of one long stall.
constexpr std::size_t kMaxBytesPerRead = 16 * 1024 * 1024;
// A long log is taken up near its end: only its latest lines matter, and working through
// months of them first would answer with stale readings for a long while.
constexpr off_t kLongLogBytes = 1024 * 1024;
constexpr off_t kLogTailBytes = 256 * 1024;

} // namespace

JsonLinesSource::JsonLinesSource(std::string path, std::vector<JsonMatch> matches)
    : m_path(std::move(path)), m_matches(std::move(matches)), m_isStdin(m_path == "-")
{
}

JsonLinesSource::~JsonLinesSource()
{
    Close();
    if (m_watchFd >= 0)
        ::close(m_watchFd);
}

void JsonLinesSource::WatchFile()
{
    // Without inotify (or over its limits) the file is still read on schedule.
    if (m_watchFd < 0)
        m_watchFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watchFd >= 0)
        ::inotify_add_watch(m_watchFd, m_path.c_str(), IN_MODIFY | IN_MOVE_SELF | IN_DELETE_SELF);
}

void JsonLinesSource::DrainWatch()
{
    if (m_watchFd < 0)
        return;
    alignas(inotify_event) char events[4096];
    while (::read(m_watchFd, events, sizeof events) > 0) {
    }
}

std::string JsonLinesSource::CheckReadable() const
{
    if (m_isStdin)
        return {};
    // O_NONBLOCK so that checking a FIFO without a writer does not hang the start.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return textinput::ErrorText(errno);
    struct stat info {};
    const bool isDirectory = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    ::close(fd);
    return isDirectory ? std::string("is a directory") : std::string();
}

bool JsonLinesSource::Open(std::string &error)
{
    if (m_isStdin) {
        m_fd = STDIN_FILENO;
        const int flags = ::fcntl(m_fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
    } else {
        m_fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0) {
            error = textinput::ErrorText(errno);
            return false;
        }
    }
    struct stat info {};
    m_isRegularFile = ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode);
    if (m_isRegularFile)
        WatchFile(); // again after a rotation: the new file is another inode
    m_pending.clear();
    m_skippingLongLine = false;
    if (m_isRegularFile && info.st_size > kLongLogBytes) {
        ::lseek(m_fd, info.st_size - kLogTailBytes, SEEK_SET);
        m_skippingLongLine = true; // the line cut in two there is dropped
    }
    return true;
}

void JsonLinesSource::Close()
{
    if (m_fd >= 0 && !m_isStdin)
        ::close(m_fd);
    m_fd = -1;
}

bool JsonLinesSource::ReopenIfReplaced()
{
    struct stat open {
    }, named{};
    if (::fstat(m_fd, &open) != 0)
        return false;
    if (::stat(m_path.c_str(), &named) == 0 && (named.st_ino != open.st_ino || named.st_dev != open.st_dev)) {
        Close();
        return true;
    }
    const off_t offset = ::lseek(m_fd, 0, SEEK_CUR);
    if (offset > open.st_size) {
        // Cut short in place (copytruncate): start over from its beginning.
        ::lseek(m_fd, 0, SEEK_SET);
        m_pending.clear();
        m_skippingLongLine = false;
    }
    return false;
}

int JsonLinesSource::WaitFd() const
{
    if (m_isRegularFile)
        return m_watchFd;
    return m_ended ? -1 : m_fd;
}

void JsonLinesSource::TakeBytes(const char *data, std::size_t size, std::time_t now, bool &gotReading)
{
    std::string_view chunk(data, size);
    while (!chunk.empty()) {
        const auto lineEnd = chunk.find('\n');
        const std::string_view piece = chunk.substr(0, lineEnd);
        if (m_skippingLongLine) {
            if (lineEnd != std::string_view::npos)
                m_skippingLongLine = false;
        } else if (m_pending.size() + piece.size() > kMaxLineBytes) {
            m_pending.clear();
            m_skippingLongLine = lineEnd == std::string_view::npos;
        } else {
            m_pending.append(piece);
            if (lineEnd != std::string_view::npos) {
                TakeLine(m_pending, now, gotReading);
                m_pending.clear();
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
        m_latest = reading;
        gotReading = true;
        return;
    }
    if (dropped.kind.empty())
        return;
    m_lastDropped = dropped;
    if (m_toldKinds.insert(dropped.kind).second)
        m_note += (m_note.empty() ? "dropped " : "; dropped ") + dropped.Text();
}

SourceResult JsonLinesSource::Read(std::time_t now)
{
    if (m_ended)
        return {std::nullopt, "input ended"};
    // Whatever the watch saw is read now, so it must not wake the poller again.
    DrainWatch();
    if (m_fd >= 0 && m_isRegularFile && ReopenIfReplaced())
        m_pending.clear();
    if (m_fd < 0) {
        std::string error;
        if (!Open(error))
            return {std::nullopt, error};
    }
    bool gotReading = false;
    std::size_t taken = 0;
    char buffer[8192];
    while (taken < kMaxBytesPerRead) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (got < 0) {
            const std::string error = textinput::ErrorText(errno);
            Close();
            return {std::nullopt, error};
        }
        if (got == 0) {
            if (m_isStdin)
                m_ended = true;
            else if (!m_isRegularFile)
                Close(); // a FIFO whose writer left: open it again next time
            break;
        }
        taken += static_cast<std::size_t>(got);
        TakeBytes(buffer, static_cast<std::size_t>(got), now, gotReading);
    }
    SourceResult result;
    result.note = std::exchange(m_note, {});
    if (gotReading || (m_latest && !m_ended))
        result.reading = m_latest;
    else if (m_ended)
        result.error = "input ended";
    else if (m_lastDropped)
        result.error = "no matching reading yet; the last line meant for us was dropped: " + m_lastDropped->Text();
    else
        result.error = "no matching reading yet";
    return result;
}

std::optional<Reading> JsonLinesSource::ReadingFromLine(std::string_view line, std::time_t arrival,
                                                        Dropped *dropped) const
{
    return JsonLineReader::ReadingFromLine(line, m_matches, arrival, dropped);
}

} // namespace temperd
