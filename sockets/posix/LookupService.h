#pragma once

#include "EventLoop.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace socklayer {

// Host-name look-ups on a small pool of worker threads (getaddrinfo blocks, so nobody
// should wait for one). The pool never grows past kMaxWorkers: look-ups beyond wait
// in a queue, and one cancelled before a worker took it is never resolved, so
// connect-and-close loops against a slow resolver cannot pile up threads. Workers
// end when the queue is empty.
//
// A worker writes its result into the caller's block and posts the completion only
// if the look-up was not cancelled meanwhile; both happen under the service's lock,
// so once Cancel() returns the block is the caller's again and the worker touches
// only what it shares with the service.
class LookupService {
public:
    // Resolves a name to its canonical name and IPv4 addresses (network byte order);
    // gives 0 or a Windows Sockets error number.
    using Resolver =
        std::function<int32_t(const std::string &name, std::string &canonical, std::vector<uint32_t> &addresses)>;

    static constexpr size_t kMaxWorkers = 4;

    static LookupService &Instance();

    LookupService() = default;
    LookupService(const LookupService &) = delete;
    LookupService &operator=(const LookupService &) = delete;
    ~LookupService();

    int32_t Start(std::shared_ptr<IMessagePoster> poster, uint32_t msg, std::string name, void *buffer, int32_t length);
    int32_t Cancel(int32_t handle);
    // True once for a completion that was posted and not cancelled since.
    bool Claim(int32_t handle);
    // Cancels every look-up; workers still resolving finish on their own.
    void Shutdown();
    // The system's resolver unless replaced (tests stand in a slow one); nullptr
    // puts the system's back.
    void SetResolver(Resolver resolver);
    // Worker threads alive now.
    size_t WorkerCount();

    static constexpr uint64_t kStampFlag = uint64_t{1} << 63;

private:
    struct Job {
        int32_t handle = 0;
        bool cancelled = false;
        std::shared_ptr<IMessagePoster> poster;
        uint32_t msg = 0;
        std::string name;
        void *buffer = nullptr;
        int32_t length = 0;
    };

    void Work();
    void Finish(const std::shared_ptr<Job> &job, int32_t error, const std::string &canonical,
                const std::vector<uint32_t> &addresses);

    std::mutex m_mutex;
    int32_t m_nextHandle = 1;
    std::map<int32_t, std::shared_ptr<Job>> m_jobs;
    std::deque<std::shared_ptr<Job>> m_queue;
    std::set<int32_t> m_posted;
    size_t m_workers = 0;
    size_t m_busy = 0;
    Resolver m_resolver;
};

} // namespace socklayer
