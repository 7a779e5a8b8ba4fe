#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// The reading server at a built-in address: records every request and answers each
// with the reply that the test set (none while it is empty). POSIX only.
class FakeReadingServer {
public:
    FakeReadingServer() = default;
    ~FakeReadingServer();
    bool Start(const std::string &address, int port);

    void SetReply(const std::string &reply);
    std::vector<std::string> Requests();

private:
    void Serve();

    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_reply;
    std::vector<std::string> m_requests;
};

} // namespace testsupport
