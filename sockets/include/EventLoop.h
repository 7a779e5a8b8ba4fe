#pragma once

// The abstract event loop that the socket layer runs on. The socket layer and the
// dispatcher only see these interfaces. Each platform has a loop of its own
// (posix/PollEventLoop, win32/Win32EventLoop); sockets/qt/ implements them on Qt's
// loop for Qt programs, so no Qt header is needed anywhere else in sockets/.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace socklayer {

// One notification record, as the platform posts them to the notification sink:
// msg kLookupDoneMessage or kSocketEventMessage (SocketLayer.h), wParam the look-up
// or socket handle, lParam the event in the low and the error in the high 16 bits.
// stamp lets the socket layer recognise records posted for an earlier socket that
// had the same descriptor number (POSIX hands a closed descriptor number out again
// at once); 0 means "not tied to a socket".
struct Message {
    uint32_t msg = 0;
    int32_t wParam = 0;
    int32_t lParam = 0;
    uint64_t stamp = 0;
};

// Handles one delivered record on the UI thread and gives the handling's result.
using MessageHandler = std::function<int32_t(const Message &)>;

// Thread-safe posting end of a sink. It may outlive the sink: after the sink is
// gone Post() drops the record and returns false.
class IMessagePoster {
public:
    virtual ~IMessagePoster() = default;
    virtual bool Post(const Message &message) = 0;

    // For the loop's own readiness callbacks only: hands the records, in order, straight
    // to the sink's handler, as Windows hands a window the messages it sends, when the
    // call comes on the sink's thread, outside any handling (a handler's nested loop
    // queues as before) and nothing waits in the queue, which would otherwise be
    // overtaken. Else they are queued as Post does. Records posted while these are
    // handled are queued behind all of them, so a connect's FD_CONNECT and FD_WRITE stay
    // together. Never called from a socket call a program made: those must not call back
    // into the program.
    virtual bool PostFromLoop(std::span<const Message> messages)
    {
        bool posted = true;
        for (const Message &message : messages)
            posted = Post(message) && posted;
        return posted;
    }
};

// The hidden notification "window": records posted to it are delivered one at a
// time, in arrival order, on the UI thread, to its current handler. A fresh sink's
// own handling drops every record and gives 0. Destroying the sink drops what is
// still queued.
class INotificationSink {
public:
    virtual ~INotificationSink() = default;
    virtual std::shared_ptr<IMessagePoster> Poster() = 0;
    // Installs a handler and gives back the one it replaces (the "previous
    // handling"). UI thread only.
    virtual MessageHandler SetHandler(MessageHandler handler) = 0;
    // Small positive number that stands for the sink where a window handle is
    // passed (the hwnd argument of WndProc).
    virtual int32_t Id() const = 0;
};

// A level-triggered watch on one descriptor; it calls back on the UI thread while
// enabled and the condition holds. Created disabled.
class INotifier {
public:
    virtual ~INotifier() = default;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;
};

enum class WatchKind { Read, Write };

// A one-shot timer that calls back on the UI thread; destroying it, also from inside
// its own callback, cancels it.
class ITimer {
public:
    virtual ~ITimer() = default;
};

class IEventLoop {
public:
    virtual ~IEventLoop() = default;
    // Only the POSIX layer asks for descriptor watches. Windows Sockets posts readiness
    // to a window itself, so a loop made for Windows gives nullptr.
    virtual std::unique_ptr<INotifier> Watch(int fd, WatchKind kind, std::function<void()> onReady) = 0;
    virtual std::unique_ptr<ITimer> StartTimer(int milliseconds, std::function<void()> onTimeout) = 0;
    // Gives nullptr when no sink can be made (the caller reports "Out of memory").
    virtual std::unique_ptr<INotificationSink> CreateSink() = 0;
    // Handles what is ready, waiting up to maxWaitMs for something to become ready
    // when nothing is. For programs and tests that run the loop themselves; a Qt
    // program's loop is run by Qt.
    virtual void ProcessEvents(int maxWaitMs) = 0;
};

// The platform's own loop for the calling thread (a poll loop on POSIX, a message
// loop on Windows). Defined by the platform layer.
std::shared_ptr<IEventLoop> CreatePlatformEventLoop();

} // namespace socklayer
