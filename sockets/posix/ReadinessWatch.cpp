#include "ReadinessWatch.h"

#include "SocketLayer.h"
#include "ErrorMapping.h"

#include <cerrno>
#include <span>
#include <utility>
#include <sys/socket.h>

namespace socklayer {

ReadinessWatch::ReadinessWatch(int fd, uint64_t stamp, SocketRole role, IEventLoop &loop,
                               std::shared_ptr<IMessagePoster> poster, uint32_t msg, int32_t events)
    : m_fd(fd), m_stamp(stamp), m_role(role), m_loop(loop), m_poster(std::move(poster)), m_msg(msg), m_events(events)
{
    m_reader = m_loop.Watch(m_fd, WatchKind::Read, [this] { OnReadable(); });
    m_writer = m_loop.Watch(m_fd, WatchKind::Write, [this] { OnWritable(); });
    Update();
}

namespace {
int stalled = 0;
} // namespace

ReadinessWatch::~ReadinessWatch()
{
    if (m_acceptTimer)
        --stalled;
}

int ReadinessWatch::StalledCount() { return stalled; }

void ReadinessWatch::SetRole(SocketRole role)
{
    m_role = role;
    Update();
}

void ReadinessWatch::Received(long result, long length, bool peek, int error, bool rearm)
{
    if (rearm)
        m_readArmed = true;
    if (m_role == SocketRole::Connected) {
        if (result == 0 && length > 0)
            ReportClose(0);
        else if (result < 0 && error != EAGAIN && error != EWOULDBLOCK && error != EINTR)
            ReportClose(ErrnoToWinsock(error));
        m_mayBeEnd = !(result > 0 && (peek || result == length));
    }
    Update();
}

void ReadinessWatch::RearmRead()
{
    m_readArmed = true;
    Update();
}

void ReadinessWatch::Accepted()
{
    m_acceptArmed = true;
    Update();
}

void ReadinessWatch::AcceptStalled()
{
    if (m_acceptTimer)
        return;
    m_acceptTimer = m_loop.StartTimer(kAcceptRetryMs, [this] { ResumeAccept(); });
    if (m_acceptTimer)
        ++stalled;
    else
        Accepted(); // no timer to wait for: the old busy retry is still better than none
}

void ReadinessWatch::ResumeAccept()
{
    if (!m_acceptTimer)
        return;
    m_acceptTimer.reset();
    --stalled;
    Accepted();
}

void ReadinessWatch::WouldBlock()
{
    m_writeWanted = true;
    Update();
}

void ReadinessWatch::ConnectSucceeded()
{
    m_role = SocketRole::Connected;
    Post(FD_CONNECT, 0);
    Post(FD_WRITE, 0);
    Update();
}

void ReadinessWatch::ConnectFailed(int32_t error)
{
    m_role = SocketRole::Failed;
    Post(FD_CONNECT, error);
    Update();
}

void ReadinessWatch::AnnounceWritable() { Post(FD_WRITE, 0); }

// A level-triggered notifier keeps firing while its condition holds, so it has to
// be off while the event it feeds is not armed. It is switched off lazily, when it
// fires for nothing: in the common case the owner receives (and so re-arms) before
// the loop polls again, and switching a notifier costs the loop a wake-up.
void ReadinessWatch::Update()
{
    if (m_reader && WantsRead() && !m_reader->IsEnabled())
        m_reader->SetEnabled(true);
    if (m_writer && WantsWrite() && !m_writer->IsEnabled())
        m_writer->SetEnabled(true);
}

bool ReadinessWatch::WantsRead() const
{
    switch (m_role) {
    case SocketRole::Connected: return m_readArmed && !m_closeReported;
    case SocketRole::Listening: return m_acceptArmed;
    case SocketRole::Datagram: return m_readArmed;
    case SocketRole::Idle:
    case SocketRole::Connecting:
    case SocketRole::Failed: break;
    }
    return false;
}

bool ReadinessWatch::WantsWrite() const
{
    switch (m_role) {
    case SocketRole::Connecting: return true;
    case SocketRole::Connected:
    case SocketRole::Datagram: return m_writeWanted;
    case SocketRole::Idle:
    case SocketRole::Listening:
    case SocketRole::Failed: break;
    }
    return false;
}

void ReadinessWatch::OnReadable()
{
    m_inCallback = true;
    FindReadable();
    HandOver();
}

void ReadinessWatch::OnWritable()
{
    m_inCallback = true;
    FindWritable();
    HandOver();
}

void ReadinessWatch::HandOver()
{
    m_inCallback = false;
    if (m_foundCount == 0)
        return;
    const std::array<Message, 2> found = m_found;
    const std::size_t count = std::exchange(m_foundCount, 0);
    const std::shared_ptr<IMessagePoster> poster = m_poster;
    poster->PostFromLoop(std::span<const Message>(found.data(), count));
}

void ReadinessWatch::FindReadable()
{
    if (!WantsRead()) {
        m_reader->SetEnabled(false);
        return;
    }
    switch (m_role) {
    case SocketRole::Listening:
        m_acceptArmed = false;
        Post(FD_ACCEPT, 0);
        break;
    case SocketRole::Datagram:
        m_readArmed = false;
        Post(FD_READ, 0);
        break;
    case SocketRole::Connected: {
        if (!m_mayBeEnd || (m_events & kOwnerReceivesOnRead) != 0) {
            m_readArmed = false;
            Post(FD_READ, 0);
            break;
        }
        // A peek tells waiting bytes from the end of the stream or a failure, which
        // Windows reports as FD_CLOSE once nothing is left to read.
        char probe = 0;
        const ssize_t n = ::recv(m_fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) {
            m_readArmed = false;
            Post(FD_READ, 0);
        } else if (n == 0) {
            ReportClose(0);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            ReportClose(ErrnoToWinsock(errno));
        }
        break;
    }
    case SocketRole::Idle:
    case SocketRole::Connecting:
    case SocketRole::Failed: break;
    }
}

void ReadinessWatch::FindWritable()
{
    if (!WantsWrite()) {
        m_writer->SetEnabled(false);
        return;
    }
    if (m_role == SocketRole::Connecting) {
        int soError = 0;
        socklen_t length = sizeof soError;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0)
            soError = errno;
        const int32_t error = ErrnoToWinsock(soError);
        m_role = error == 0 ? SocketRole::Connected : SocketRole::Failed;
        Post(FD_CONNECT, error);
        if (error == 0)
            Post(FD_WRITE, 0);
        Update();
    } else {
        m_writeWanted = false;
        Post(FD_WRITE, 0);
    }
}

// FD_CLOSE goes out once, whether a peek or the owner's receive finds the end first.
void ReadinessWatch::ReportClose(int32_t error)
{
    if (m_closeReported)
        return;
    m_closeReported = true;
    Post(FD_CLOSE, error);
}

void ReadinessWatch::Post(int32_t event, int32_t error)
{
    if ((m_events & event & FD_ALL_EVENTS) == 0)
        return;
    const Message message{m_msg, m_fd, event | (error << 16), m_stamp};
    if (m_inCallback && m_foundCount < m_found.size())
        m_found[m_foundCount++] = message;
    else
        m_poster->Post(message);
}

} // namespace socklayer
