#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The reading server at a built-in address: records every request and answers each
// with the reply that the test set.
class FakeReadingServer {
public:
    FakeReadingServer() = default;
    ~FakeReadingServer();
    bool Start(const std::string &address, int port);

    void SetReply(const QByteArray &reply);
    std::vector<QByteArray> Requests();

private:
    void Serve();

    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    QByteArray m_reply;
    std::vector<QByteArray> m_requests;
};
