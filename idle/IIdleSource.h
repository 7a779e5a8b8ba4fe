#pragma once

// Where the watcher learns that the user has been idle long enough: a Wayland
// compositor's idle protocol, or the X server's screen-saver extension.

namespace idlewatch {

class IIdleSource {
public:
    virtual ~IIdleSource() = default;

    // The descriptor to wait on, and how long to wait at most in milliseconds: -1 for a
    // source that sends events, which never needs a wake-up of its own.
    virtual int Descriptor() const = 0;
    virtual int PrepareWait() = 0;
    // After the wait, told whether its descriptor became readable. False when the
    // session is gone (the compositor or X server closed the connection).
    virtual bool FinishWait(bool readable) = 0;
    // True once per idle period, when the user has been idle the whole duration.
    virtual bool TakeIdle() = 0;
    // The saver ended or could not start: the next idle period counts from now, also
    // when the user has not touched anything since.
    virtual void Restart() = 0;
};

} // namespace idlewatch
