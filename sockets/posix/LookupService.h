#pragma once

#include "EventLoop.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace posixsock {

// Host-name look-ups on worker threads, one detached thread per look-up (they are
// rare and getaddrinfo blocks, so nobody should wait for one). A worker writes its
// result into the caller's block and posts the completion only if the look-up was
// not cancelled meanwhile; both happen under the service's lock, so once cancel()
// returns the block is the caller's again and the worker touches only what it
// shares with the service.
class LookupService {
public:
    static LookupService &instance();

    LookupService() = default;
    LookupService(const LookupService &) = delete;
    LookupService &operator=(const LookupService &) = delete;
    ~LookupService();

    int32_t start(std::shared_ptr<IMessagePoster> poster, uint32_t msg, std::string name, void *buffer,
                  int32_t length);
    int32_t cancel(int32_t handle);
    // True once for a completion that was posted and not cancelled since.
    bool claim(int32_t handle);
    // Cancels every look-up; workers still resolving finish on their own.
    void shutdown();

    static constexpr uint64_t kStampFlag = uint64_t{1} << 63;

private:
    struct Job {
        bool cancelled = false;
    };

    void run(int32_t handle, const std::shared_ptr<Job> &job, const std::shared_ptr<IMessagePoster> &poster,
             uint32_t msg, const std::string &name, void *buffer, int32_t length);

    std::mutex mutex_;
    int32_t nextHandle_ = 1;
    std::map<int32_t, std::shared_ptr<Job>> jobs_;
    std::set<int32_t> posted_;
};

} // namespace posixsock
