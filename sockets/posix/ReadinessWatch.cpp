#include "ReadinessWatch.h"

#include "posixsock.h"

#include <cerrno>
#include <sys/socket.h>

namespace posixsock {

ReadinessWatch::ReadinessWatch(int fd, uint64_t stamp, SocketRole role, IEventLoop &loop,
                               std::shared_ptr<IMessagePoster> poster, uint32_t msg, int32_t events)
    : fd_(fd), stamp_(stamp), role_(role), loop_(loop), poster_(std::move(poster)), msg_(msg), events_(events)
{
    reader_ = loop_.watch(fd_, WatchKind::Read, [this] { onReadable(); });
    writer_ = loop_.watch(fd_, WatchKind::Write, [this] { onWritable(); });
    update();
}

void ReadinessWatch::setRole(SocketRole role)
{
    role_ = role;
    update();
}

void ReadinessWatch::received()
{
    readArmed_ = true;
    update();
}

void ReadinessWatch::accepted()
{
    acceptArmed_ = true;
    update();
}

void ReadinessWatch::wouldBlock()
{
    writeWanted_ = true;
    update();
}

void ReadinessWatch::connectFailed(int32_t error)
{
    role_ = SocketRole::Failed;
    post(FD_CONNECT, error);
    update();
}

void ReadinessWatch::announceWritable() { post(FD_WRITE, 0); }

// Level-triggered notifiers would fire again at once for a condition nobody is
// going to act on, so each is enabled only while the event it feeds is armed.
void ReadinessWatch::update()
{
    bool read = false;
    bool write = false;
    switch (role_) {
    case SocketRole::Connecting:
        write = true;
        break;
    case SocketRole::Connected:
        read = readArmed_ && !closeReported_;
        write = writeWanted_;
        break;
    case SocketRole::Listening:
        read = acceptArmed_;
        break;
    case SocketRole::Datagram:
        read = readArmed_;
        write = writeWanted_;
        break;
    case SocketRole::Idle:
    case SocketRole::Failed:
        break;
    }
    if (reader_ && reader_->isEnabled() != read)
        reader_->setEnabled(read);
    if (writer_ && writer_->isEnabled() != write)
        writer_->setEnabled(write);
}

void ReadinessWatch::onReadable()
{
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
        // A peek tells waiting bytes from the end of the stream or a failure, which
        // Windows reports as FD_CLOSE once nothing is left to read.
        char probe = 0;
        const ssize_t n = ::recv(fd_, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) {
            readArmed_ = false;
            post(FD_READ, 0);
        } else if (n == 0) {
            closeReported_ = true;
            post(FD_CLOSE, 0);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            closeReported_ = true;
            post(FD_CLOSE, ErrnoToWinsock(errno));
        }
        break;
    }
    case SocketRole::Idle:
    case SocketRole::Connecting:
    case SocketRole::Failed:
        break;
    }
    update();
}

void ReadinessWatch::onWritable()
{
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
    } else if (writeWanted_) {
        writeWanted_ = false;
        post(FD_WRITE, 0);
    }
    update();
}

void ReadinessWatch::post(int32_t event, int32_t error)
{
    if ((events_ & event) == 0)
        return;
    poster_->post(Message{msg_, fd_, event | (error << 16), stamp_});
}

} // namespace posixsock
