/*
 * Holds accepted sockets until each has sent a whole request head, then hands the head to worker
 * threads that call the serve function. Admit passes a socket in through m_incoming. The watcher
 * thread alone owns m_waiting: it polls those sockets, reads them, scans them with
 * requesthead::Find and moves complete heads into m_queue. Workers serve each request, then either
 * close the socket or pass it back through m_incoming with the bytes the serve function returned.
 * An eventfd wakes the watcher whenever m_incoming or the stop flag changes, and m_open counts
 * sockets from Admit until Close.
 */
#include "ConnectionGate.h"

#include "RequestHead.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace temperd {

namespace {

// Said to a client that is cut off, as far as its socket takes it at once.
constexpr std::string_view kTooSlow = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr std::string_view kTooLarge =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

} // namespace

ConnectionGate::ConnectionGate(Limits limits, Serve serve) : m_limits(limits), m_serve(std::move(serve))
{
    // Non-blocking, so neither Wake's write nor the watcher's drain can block.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        throw std::runtime_error("eventfd failed");
}

void ConnectionGate::Start()
{
    if (m_watcher.joinable())
        return;
    m_watcher = std::thread([this] { Watch(); });
    for (std::size_t i = 0; i < m_limits.workers; ++i)
        m_workers.emplace_back([this] { Work(); });
}

ConnectionGate::~ConnectionGate()
{
    // Stop runs first because the watcher polls the wake descriptor until it returns.
    Stop();
    ::close(m_wakeFd);
}

void ConnectionGate::Wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

// Takes ownership of fd. After Stop it is closed here without being counted; otherwise it gets
// headerTime for its first head, and fd is set to -1 to mark it handed over.
void ConnectionGate::Admit(int fd)
{
    const auto now = Clock::now();
    {
        const std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            ++m_open;
            m_incoming.push_back({fd, {}, now, now + m_limits.headerTime, 0});
            fd = -1;
        }
    }
    if (fd >= 0)
        ::close(fd);
    else
        Wake();
}

void ConnectionGate::Stop()
{
    {
        const std::lock_guard lock(m_mutex);
        // The flag is set under the lock before waking, so neither a waiting worker nor the
        // polling watcher misses it. A second Stop finds nothing left to join.
        m_stopping = true;
    }
    m_ready.notify_all();
    Wake();
    if (m_watcher.joinable())
        m_watcher.join();
    for (std::thread &worker : m_workers)
        if (worker.joinable())
            worker.join();
}

std::size_t ConnectionGate::OpenConnections() const
{
    const std::lock_guard lock(m_mutex);
    return m_open;
}

void ConnectionGate::Close(int fd, std::string_view answer)
{
    // MSG_NOSIGNAL keeps a peer that already left from raising SIGPIPE.
    if (!answer.empty()) [[maybe_unused]]
        const ssize_t sent = ::send(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::close(fd);
    const std::lock_guard lock(m_mutex);
    --m_open;
}

void ConnectionGate::Take(Waiting waiting, std::size_t from)
{
    // from is the length the bytes had before the latest read.
    const requesthead::Scan scan = requesthead::Find(waiting.bytes, m_limits.headerBytes, from);
    switch (scan.state) {
    case requesthead::Scan::State::Incomplete: m_waiting.push_back(std::move(waiting)); return;
    case requesthead::Scan::State::TooLarge: Close(waiting.fd, kTooLarge); return;
    case requesthead::Scan::State::Complete: break;
    }
    // Example for last: with requestsPerConnection 100, the request after 99 served gives 99+1 >=
    // 100, so the connection closes after its answer.
    Request request{waiting.fd,
                    std::move(waiting.bytes),
                    scan.length,
                    !scan.mayKeepAlive || waiting.served + 1 >= m_limits.requestsPerConnection,
                    Clock::now() + m_limits.answerTime,
                    waiting.served};
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(request));
    }
    m_ready.notify_one();
}

bool ConnectionGate::ReadMore(Waiting &waiting)
{
    const std::size_t had = waiting.bytes.size();
    // Reads only up to headerBytes in all, but at least one byte even when the buffer is full. A
    // closed peer is then still noticed, and the bytes can grow past the limit for Find to judge.
    // With headerBytes 8192, 8000 held reads up to 192 and 8192 held reads 1.
    const std::size_t room = m_limits.headerBytes - std::min(had, m_limits.headerBytes);
    waiting.bytes.resize(had + std::max<std::size_t>(room, 1));
    const ssize_t got = ::recv(waiting.fd, waiting.bytes.data() + had, waiting.bytes.size() - had, MSG_DONTWAIT);
    waiting.bytes.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    // Nothing was there to read after all, so the socket keeps waiting.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return true;
    if (got <= 0) {
        Close(waiting.fd, {}); // the client went away, or its connection failed
        return false;
    }
    return true;
}

void ConnectionGate::Watch()
{
    std::vector<pollfd> fds;
    for (;;) {
        std::vector<Waiting> incoming;
        bool stopping = false;
        {
            const std::lock_guard lock(m_mutex);
            incoming.swap(m_incoming);
            stopping = m_stopping;
        }
        // Requests already queued are closed by the workers.
        if (stopping) {
            for (const Waiting &waiting : incoming)
                Close(waiting.fd, {});
            for (const Waiting &waiting : m_waiting)
                Close(waiting.fd, {});
            m_waiting.clear();
            return;
        }
        // What came back from an answer may hold the next request whole already.
        for (Waiting &waiting : incoming)
            Take(std::move(waiting), 0);
        // Over the cap, those that have waited longest for their header go: the newcomers
        // are the likeliest to send one at once.
        for (;;) {
            {
                const std::lock_guard lock(m_mutex);
                // m_open also counts connections that are queued or being served, which cannot be
                // cut here.
                if (m_open <= m_limits.connections)
                    break;
            }
            const auto oldest = std::min_element(m_waiting.begin(), m_waiting.end(),
                                                 [](const Waiting &a, const Waiting &b) { return a.since < b.since; });
            if (oldest == m_waiting.end())
                break; // every place is taken by an answer under way, each soon done
            Close(oldest->fd, oldest->bytes.empty() ? std::string_view() : kTooSlow);
            m_waiting.erase(oldest);
        }

        // Headers that did not come in time.
        auto now = Clock::now();
        std::erase_if(m_waiting, [&](const Waiting &waiting) {
            if (waiting.deadline > now)
                return false;
            // A kept connection that sent nothing more is simply done with; a header begun
            // and not finished is told why it ends.
            Close(waiting.fd, waiting.bytes.empty() ? std::string_view() : kTooSlow);
            return true;
        });

        // Slot 0 is the wake descriptor; slot i+1 belongs to m_waiting[i].
        fds.assign(1, pollfd{m_wakeFd, POLLIN, 0});
        auto next = Clock::time_point::max();
        for (const Waiting &waiting : m_waiting) {
            fds.push_back({waiting.fd, POLLIN, 0});
            next = std::min(next, waiting.deadline);
        }
        int timeout = -1;
        if (next != Clock::time_point::max()) {
            // Rounded up so poll does not return just short of a deadline and spin; 1.2 ms left
            // waits 2 ms. With nothing waiting, poll sleeps until woken.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 60 * 1000));
        }
        // EINTR just runs the loop again.
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            throw std::runtime_error("poll failed"); // only with bad arguments: a fault of ours
        if (fds[0].revents != 0) {
            std::uint64_t count = 0;
            // Reading resets the counter, so the next poll sleeps again.
            [[maybe_unused]] const ssize_t drained = ::read(m_wakeFd, &count, sizeof count);
        }
        // The waiting list is only changed below, so its entries still match fds[1...].
        std::vector<Waiting> watched;
        watched.swap(m_waiting);
        for (std::size_t i = 0; i < watched.size(); ++i) {
            Waiting &waiting = watched[i];
            // An error or hang-up also sets revents, so such a socket is read and closed once recv
            // reports the end.
            if (fds[i + 1].revents == 0) {
                m_waiting.push_back(std::move(waiting));
                continue;
            }
            const std::size_t had = waiting.bytes.size();
            if (ReadMore(waiting))
                Take(std::move(waiting), had);
        }
    }
}

void ConnectionGate::Work()
{
    for (;;) {
        Request request;
        {
            std::unique_lock lock(m_mutex);
            // Requests still queued after Stop are taken only to be closed unserved.
            m_ready.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
            if (m_queue.empty())
                return;
            request = std::move(m_queue.front());
            m_queue.pop_front();
            if (m_stopping) {
                lock.unlock();
                Close(request.fd, {});
                continue;
            }
        }
        // A returned string keeps the connection open and becomes the start of its next head; no
        // value closes it.
        std::optional<std::string> rest = m_serve(request);
        if (rest && !request.last) {
            const auto now = Clock::now();
            bool kept = false;
            {
                const std::lock_guard lock(m_mutex);
                if (!m_stopping) {
                    // Back to the watcher with a fresh headerTime deadline and one more request
                    // counted as served.
                    m_incoming.push_back(
                        {request.fd, std::move(*rest), now, now + m_limits.headerTime, request.served + 1});
                    kept = true;
                }
            }
            if (kept) {
                Wake();
                continue;
            }
        }
        Close(request.fd, {});
    }
}

} // namespace temperd
