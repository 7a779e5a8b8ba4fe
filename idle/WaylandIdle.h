#pragma once

// Idle periods from a Wayland compositor: ext-idle-notify-v1 (KWin 5.27, newer wlroots)
// when it offers it, else org_kde_kwin_idle (sway 1.7). Both honour the desktop's idle
// inhibitors (a playing video), so an inhibited desktop never reports an idle period.
// The compositor sends events; nothing here wakes up by itself.

#include "IIdleSource.h"

#include <chrono>
#include <memory>
#include <string>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;

namespace idlewatch {

class WaylandIdle : public IIdleSource {
public:
    // Connects to $WAYLAND_DISPLAY; nothing and why not when there is no compositor or
    // it offers neither protocol (offersNoIdle set then).
    static std::unique_ptr<WaylandIdle> Connect(std::chrono::milliseconds after, std::string &why, bool &offersNoIdle);
    ~WaylandIdle() override;
    WaylandIdle(const WaylandIdle &) = delete;
    WaylandIdle &operator=(const WaylandIdle &) = delete;

    // Which protocol it watches, for the start message.
    const char *Protocol() const;

    int Descriptor() const override;
    int PrepareWait() override;
    bool FinishWait(bool readable) override;
    bool TakeIdle() override;
    void Restart() override;

    // Called by the protocol listeners.
    void Announced(wl_registry *registry, uint32_t name, const char *interface);
    void Idled() { m_idle = true; }
    void Resumed() { m_idle = false; }

private:
    WaylandIdle(wl_display *display, std::chrono::milliseconds after);
    void Watch();
    void Unwatch();

    wl_display *m_display;
    std::chrono::milliseconds m_after;
    wl_registry *m_registry = nullptr;
    wl_seat *m_seat = nullptr;
    ext_idle_notifier_v1 *m_notifier = nullptr;
    ext_idle_notification_v1 *m_notification = nullptr;
    org_kde_kwin_idle *m_kdeIdle = nullptr;
    org_kde_kwin_idle_timeout *m_kdeTimeout = nullptr;
    bool m_idle = false;
    bool m_taken = false;
    bool m_reading = false;
};

} // namespace idlewatch
