#include "ReadinessWatch.h"

#include "SocketLayer.h"
#include "ErrorMapping.h"

#include <cerrno>
#include <sys/socket.h>

namespace socklayer {

ReadinessWatch::ReadinessWatch(int fd, uint64_t stamp, SocketRole role, IEventLoop &loop,
                               std::shared_ptr<IMessagePoster> poster, uint32_t msg, int32_t events)
    : fd_(fd), stamp_(stamp), role_(role), loop_(loop), poster_(std::move(poster)), msg_(msg), events_(events)
{
    reader_ = loop_.watch(fd_, WatchKind::Read, [this] { onReadable(); });
    writer_ = loop_.watch(fd_, WatchKind::Write, [this] { onWritable(); });
    update();
}

namespace {
int stalled = 0;
} // namespace

ReadinessWatch::~ReadinessWatch()
{
    if (acceptTimer_)
        --stalled;
}

int ReadinessWatch::stalledCount() { return stalled; }

void ReadinessWatch::setRole(SocketRole role)
{
    role_ = role;
    update();
}

void ReadinessWatch::received(long result, long length, bool peek, int error, bool rearm)
{
    if (rearm)
        readArmed_ = true;
    if (role_ == SocketRole::Connected) {
        if (result == 0 && length > 0)
            reportClose(0);
        else if (result < 0 && error != EAGAIN && error != EWOULDBLOCK && error != EINTR)
            reportClose(ErrnoToWinsock(error));
        mayBeEnd_ = !(result > 0 && (peek || result == length));
    }
    update();
}

void ReadinessWatch::rearmRead()
{
    readArmed_ = true;
    update();
}

void ReadinessWatch::accepted()
{
    acceptArmed_ = true;
    update();
}

void ReadinessWatch::acceptStalled()
{
    if (acceptTimer_)
        return;
    acceptTimer_ = loop_.startTimer(kAcceptRetryMs, [this] { resumeAccept(); });
    if (acceptTimer_)
        ++stalled;
    else
        accepted(); // no timer to wait for: the old busy retry is still better than none
}

void ReadinessWatch::resumeAccept()
{
    if (!acceptTimer_)
        return;
    acceptTimer_.reset();
    --stalled;
    accepted();
}

void ReadinessWatch::wouldBlock()
{
    writeWanted_ = true;
    update();
}

void ReadinessWatch::connectSucceeded()
{
    role_ = SocketRole::Connected;
    post(FD_CONNECT, 0);
    post(FD_WRITE, 0);
    update();
}

void ReadinessWatch::connectFailed(int32_t error)
{
    role_ = SocketRole::Failed;
    post(FD_CONNECT, error);
    update();
}

void ReadinessWatch::announceWritable() { post(FD_WRITE, 0); }

// A level-triggered notifier keeps firing while its condition holds, so it has to
// be off while the event it feeds is not armed. It is switched off lazily, when it
// fires for nothing: in the common case the owner receives (and so re-arms) before
// the loop polls again, and switching a notifier costs the loop a wake-up.
void ReadinessWatch::update()
{
    if (reader_ && wantsRead() && !reader_->isEnabled())
        reader_->setEnabled(true);
    if (writer_ && wantsWrite() && !writer_->isEnabled())
        writer_->setEnabled(true);
}

bool ReadinessWatch::wantsRead() const
{
    switch (role_) {
    case SocketRole::Connected: return readArmed_ && !closeReported_;
    case SocketRole::Listening: return acceptArmed_;
    case SocketRole::Datagram: return readArmed_;
    case SocketRole::Idle:
    case SocketRole::Connecting:
    case SocketRole::Failed: break;
    }
    return false;
}

bool ReadinessWatch::wantsWrite() const
{
    switch (role_) {
    case SocketRole::Connecting: return true;
    case SocketRole::Connected:
    case SocketRole::Datagram: return writeWanted_;
    case SocketRole::Idle:
    case SocketRole::Listening:
    case SocketRole::Failed: break;
    }
    return false;
}

void ReadinessWatch::onReadable()
{
    if (!wantsRead()) {
        reader_->setEnabled(false);
        return;
    }
    switch (role_) {
    case SocketRole::Listening:
        acceptArmed_ = false;
        post(FD_ACCEPT, 0);
        break;
    case SocketRole::Datagram:
        readArmed_ = false;
        post(FD_READ, 0);
        break;
    case SocketRole::Connected: {
        if (!mayBeEnd_ || (events_ & kOwnerReceivesOnRead) != 0) {
            readArmed_ = false;
            post(FD_READ, 0);
            break;
        }
        // A peek tells waiting bytes from the end of the stream or a failure, which
        // Windows reports as FD_CLOSE once nothing is left to read.
        char probe = 0;
        const ssize_t n = ::recv(fd_, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) {
            readArmed_ = false;
            post(FD_READ, 0);
        } else if (n == 0) {
            reportClose(0);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            reportClose(ErrnoToWinsock(errno));
        }
        break;
    }
    case SocketRole::Idle:
    case SocketRole::Connecting:
    case SocketRole::Failed:
        break;
    }
}

void ReadinessWatch::onWritable()
{
    if (!wantsWrite()) {
        writer_->setEnabled(false);
        return;
    }
    if (role_ == SocketRole::Connecting) {
        int soError = 0;
        socklen_t length = sizeof soError;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &length) != 0)
            soError = errno;
        const int32_t error = ErrnoToWinsock(soError);
        role_ = error == 0 ? SocketRole::Connected : SocketRole::Failed;
        post(FD_CONNECT, error);
        if (error == 0)
            post(FD_WRITE, 0);
        update();
    } else {
        writeWanted_ = false;
        post(FD_WRITE, 0);
    }
}

// FD_CLOSE goes out once, whether a peek or the owner's receive finds the end first.
void ReadinessWatch::reportClose(int32_t error)
{
    if (closeReported_)
        return;
    closeReported_ = true;
    post(FD_CLOSE, error);
}

void ReadinessWatch::post(int32_t event, int32_t error)
{
    if ((events_ & event & FD_ALL_EVENTS) == 0)
        return;
    poster_->post(Message{msg_, fd_, event | (error << 16), stamp_});
}

} // namespace socklayer
