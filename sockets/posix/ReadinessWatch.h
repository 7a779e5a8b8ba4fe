#pragma once

#include "EventLoop.h"

#include <cstdint>
#include <memory>

namespace posixsock {

// What a descriptor is doing, as far as readiness is concerned.
enum class SocketRole { Idle, Connecting, Connected, Listening, Datagram, Failed };

// Turns level-triggered descriptor readiness into Windows' one-shot event records
// for one socket: each event is posted once and re-armed only by the call that
// Windows re-arms it with (a receive, an accept, a send that would block).
class ReadinessWatch {
public:
    ReadinessWatch(int fd, uint64_t stamp, SocketRole role, IEventLoop &loop,
                   std::shared_ptr<IMessagePoster> poster, uint32_t msg, int32_t events);
    ReadinessWatch(const ReadinessWatch &) = delete;
    ReadinessWatch &operator=(const ReadinessWatch &) = delete;

    void setRole(SocketRole role);
    void received();
    void accepted();
    void wouldBlock();
    // A connect that finished or was refused at once still completes through
    // FD_CONNECT, as on Windows.
    void connectSucceeded();
    void connectFailed(int32_t error);
    // Accepted sockets are writable at once; Windows tells so with one FD_WRITE.
    void announceWritable();

    SocketRole role() const { return role_; }
    IEventLoop &loop() const { return loop_; }
    const std::shared_ptr<IMessagePoster> &poster() const { return poster_; }
    uint32_t message() const { return msg_; }
    int32_t events() const { return events_; }

private:
    void update();
    bool wantsRead() const;
    bool wantsWrite() const;
    void onReadable();
    void onWritable();
    void post(int32_t event, int32_t error);

    int fd_;
    uint64_t stamp_;
    SocketRole role_;
    IEventLoop &loop_;
    std::shared_ptr<IMessagePoster> poster_;
    uint32_t msg_;
    int32_t events_;
    bool readArmed_ = true;
    bool acceptArmed_ = true;
    bool writeWanted_ = false;
    bool closeReported_ = false;
    std::unique_ptr<INotifier> reader_;
    std::unique_ptr<INotifier> writer_;
};

} // namespace posixsock
