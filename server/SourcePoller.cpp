#include "SourcePoller.h"

#include "TextInput.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace temperd {

SourcePoller::SourcePoller(Source &source, ReadingStore &store, std::chrono::seconds interval, LogLine log)
    : source_(source), store_(store), interval_(interval), log_(std::move(log))
{
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        throw std::runtime_error("eventfd: " + TextInput::ErrorText(errno));
}

SourcePoller::~SourcePoller()
{
    Stop();
    ::close(wakeFd_);
}

void SourcePoller::Start()
{
    if (!thread_.joinable())
        thread_ = std::thread([this] { Run(); });
}

void SourcePoller::Stop()
{
    if (!thread_.joinable())
        return;
    stopping_.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    // A read in progress (a command that takes its time) must not hold the stop up.
    source_.Cancel();
    thread_.join();
}

void SourcePoller::ReadOnce(std::time_t now)
{
    SourceResult result = source_.Read(now);
    if (!result.reading && stopping_.load())
        return; // cut short by the stop: no failure to report
    if (!result.note.empty())
        log_(source_.Describe() + ": " + result.note);
    if (result.reading && !store_.Publish(*result.reading)) {
        result.error = "a reading of " + readingprotocol::FormatCelsius(result.reading->celsius)
                       + " °C has a time or value no reply can carry";
        result.reading.reset();
    }
    if (result.reading) {
        if (health_ != Health::Good)
            log_("reading from " + source_.Describe() + ": " + FormatReply(*result.reading));
        health_ = Health::Good;
        return;
    }
    if (health_ != Health::Failed)
        log_("no reading from " + source_.Describe() + ": " + result.error
             + (store_.Latest() ? "; answering with the last good reading" : "; requests stay unanswered"));
    health_ = Health::Failed;
}

bool SourcePoller::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        pollfd watch[2] = {{wakeFd_, POLLIN, 0}, {source_.WaitFd(), POLLIN, 0}};
        const int count = watch[1].fd >= 0 ? 2 : 1;
        const int ready = ::poll(watch, count, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            return false;
        if (watch[0].revents != 0)
            return false;
        if (count == 2 && watch[1].revents != 0)
            ReadOnce(std::time(nullptr));
    }
}

void SourcePoller::Run()
{
    do {
        ReadOnce(std::time(nullptr));
    } while (WaitUntil(std::chrono::steady_clock::now() + interval_));
}

} // namespace temperd
