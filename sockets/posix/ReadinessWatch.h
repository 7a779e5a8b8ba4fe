#pragma once

#include "EventLoop.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace socklayer {

// What a descriptor is doing, as far as readiness is concerned.
enum class SocketRole { Idle, Connecting, Connected, Listening, Datagram, Failed };

// Turns level-triggered descriptor readiness into Windows' one-shot event records
// for one socket: each event is posted once and re-armed only by the call that
// Windows re-arms it with (a receive, an accept, a send that would block).
class ReadinessWatch {
public:
    ReadinessWatch(int fd, uint64_t stamp, SocketRole role, IEventLoop &loop, std::shared_ptr<IMessagePoster> poster,
                   uint32_t msg, int32_t events);
    ReadinessWatch(const ReadinessWatch &) = delete;
    ReadinessWatch &operator=(const ReadinessWatch &) = delete;
    ~ReadinessWatch();

    // How long a stalled listener waits before it tries again.
    static constexpr int kAcceptRetryMs = 250;
    // Watches of the process whose accepting is stalled (UI thread only).
    static int StalledCount();

    void SetRole(SocketRole role);
    // After every receive on the socket: result is what recv gave (bytes, or -1 with
    // error the errno), length what was asked for. rearm false leaves FD_READ off
    // until RearmRead(): the owner holds what it received and wants nothing more
    // reported meanwhile.
    void Received(long result, long length, bool peek, int error, bool rearm = true);
    // Re-enables FD_READ as a receive would, for an owner that left one unanswered.
    void RearmRead();
    void Accepted();
    // An accept failed for want of descriptors or memory. Accepting again at once
    // would fail again, and the listening socket stays readable, so FD_ACCEPT is held
    // back until ResumeAccept(): called by a timer after a pause, and by the layer
    // whenever one of its descriptors closes.
    void AcceptStalled();
    void ResumeAccept();
    bool IsAcceptStalled() const { return m_acceptTimer != nullptr; }
    void WouldBlock();
    // A connect that finished or was refused at once still completes through
    // FD_CONNECT, as on Windows.
    void ConnectSucceeded();
    void ConnectFailed(int32_t error);
    // Accepted sockets are writable at once; Windows tells so with one FD_WRITE.
    void AnnounceWritable();

    SocketRole Role() const { return m_role; }
    IEventLoop &Loop() const { return m_loop; }
    const std::shared_ptr<IMessagePoster> &Poster() const { return m_poster; }
    uint32_t MessageNumber() const { return m_msg; }
    int32_t Events() const { return m_events; }

private:
    void Update();
    bool WantsRead() const;
    bool WantsWrite() const;
    void OnReadable();
    void OnWritable();
    void FindReadable();
    void FindWritable();
    // Hands what a readiness callback found to the sink, straight to its handler where
    // that keeps the order. The last thing a callback does: the handler may close the
    // socket and so destroy this watch.
    void HandOver();
    void Post(int32_t event, int32_t error);
    void ReportClose(int32_t error);

    int m_fd;
    uint64_t m_stamp;
    SocketRole m_role;
    IEventLoop &m_loop;
    std::shared_ptr<IMessagePoster> m_poster;
    uint32_t m_msg;
    int32_t m_events;
    bool m_readArmed = true;
    bool m_acceptArmed = true;
    bool m_writeWanted = false;
    bool m_closeReported = false;
    // Whether a peek has to tell the next readable event of a connected socket from
    // the end of the stream or a failure. Not after a receive that filled its buffer
    // (or a peek that saw bytes): more bytes are then the likely cause, so FD_READ
    // goes out at once, and should the receive that answers it find the end
    // instead, that receive reports the close.
    bool m_mayBeEnd = true;
    // What the running readiness callback found: at most FD_CONNECT and FD_WRITE.
    bool m_inCallback = false;
    std::array<Message, 2> m_found;
    std::size_t m_foundCount = 0;
    std::unique_ptr<INotifier> m_reader;
    std::unique_ptr<INotifier> m_writer;
    std::unique_ptr<ITimer> m_acceptTimer;
};

} // namespace socklayer
