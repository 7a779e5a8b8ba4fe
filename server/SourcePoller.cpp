#include "SourcePoller.h"

#include "TextInput.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace temperd {

SourcePoller::SourcePoller(Source &source, ReadingStore &store, std::chrono::seconds interval, LogLine log)
    : m_source(source), m_store(store), m_interval(interval), m_log(std::move(log))
{
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        throw std::runtime_error("eventfd: " + textinput::ErrorText(errno));
}

SourcePoller::~SourcePoller()
{
    Stop();
    ::close(m_wakeFd);
}

void SourcePoller::Start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
}

void SourcePoller::Stop()
{
    if (!m_thread.joinable())
        return;
    m_stopping.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    // A read in progress (a command that takes its time) must not hold the stop up.
    m_source.Cancel();
    m_thread.join();
}

void SourcePoller::ReadOnce(std::time_t now)
{
    SourceResult result = m_source.Read(now);
    if (!result.reading && m_stopping.load())
        return; // cut short by the stop: no failure to report
    if (!result.note.empty())
        m_log(m_source.Describe() + ": " + result.note);
    if (result.reading && !m_store.Publish(*result.reading)) {
        result.error =
            "a reading of " + readingprotocol::FormatCelsius(result.reading->celsius) + " °C "
            + (result.reading->measuredAt < kEarliestPlausibleTime ? "dated before 2000 (is this host's clock set?)"
                                                                   : "has a time or value no reply can carry");
        result.reading.reset();
    }
    {
        const std::lock_guard lock(m_statusMutex);
        m_status.up = result.reading.has_value();
        if (result.reading) {
            m_status.lastGoodAt = now;
            ++m_status.goodReads;
        } else {
            m_status.lastError = result.error;
            m_status.lastErrorAt = now;
            ++m_status.failedReads;
        }
    }
    const std::optional<Reading> latest = m_store.Latest();
    const bool stale = latest && now - latest->measuredAt > kStaleAfterSeconds;
    if (result.reading) {
        if (m_health != Health::Good || (m_staleSaid && !stale))
            m_log("reading from " + m_source.Describe() + ": " + FormatReply(*result.reading));
        m_health = Health::Good;
    } else {
        if (m_health != Health::Failed)
            m_log("no reading from " + m_source.Describe() + ": " + result.error
                  + (latest ? "; answering with the last good reading" : "; requests stay unanswered"));
        m_health = Health::Failed;
    }
    // Said once, whether the source fails or keeps giving the same old reading (a file its
    // writer no longer updates): either way the savers get an hour-old figure.
    if (stale && !m_staleSaid)
        m_log("no new reading from " + m_source.Describe() + " for over an hour; answering with "
              + FormatReply(*latest));
    m_staleSaid = stale;
}

SourcePoller::Status SourcePoller::CurrentStatus() const
{
    const std::lock_guard lock(m_statusMutex);
    return m_status;
}

bool SourcePoller::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        pollfd watch[2] = {{m_wakeFd, POLLIN, 0}, {m_source.WaitFd(), POLLIN, 0}};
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
    } while (WaitUntil(std::chrono::steady_clock::now() + m_interval));
}

} // namespace temperd
