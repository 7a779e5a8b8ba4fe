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
    // After every receive on the socket: result is what recv gave (bytes, or -1 with
    // error the errno), length what was asked for.
    void received(long result, long length, bool peek, int error);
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
    void reportClose(int32_t error);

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
    // Whether a peek has to tell the next readable event of a connected socket from
    // the end of the stream or a failure. Not after a receive that filled its buffer
    // (or a peek that saw bytes): more bytes are then the likely cause, so FD_READ
    // goes out at once, and should the receive that answers it find the end
    // instead, that receive reports the close.
    bool mayBeEnd_ = true;
    std::unique_ptr<INotifier> reader_;
    std::unique_ptr<INotifier> writer_;
};

} // namespace posixsock
