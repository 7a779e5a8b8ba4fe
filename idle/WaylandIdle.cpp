#include "WaylandIdle.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"

#include <wayland-client.h>

#include <cstring>

namespace idlewatch {

namespace {

void OnGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    static_cast<WaylandIdle *>(data)->Announced(registry, name, interface);
}

void OnGlobalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void OnIdled(void *data, ext_idle_notification_v1 *) { static_cast<WaylandIdle *>(data)->Idled(); }

void OnResumed(void *data, ext_idle_notification_v1 *) { static_cast<WaylandIdle *>(data)->Resumed(); }

const ext_idle_notification_v1_listener kNotificationListener = {OnIdled, OnResumed};

void OnKdeIdle(void *data, org_kde_kwin_idle_timeout *) { static_cast<WaylandIdle *>(data)->Idled(); }

void OnKdeResumed(void *data, org_kde_kwin_idle_timeout *) { static_cast<WaylandIdle *>(data)->Resumed(); }

const org_kde_kwin_idle_timeout_listener kKdeTimeoutListener = {OnKdeIdle, OnKdeResumed};

} // namespace

std::unique_ptr<WaylandIdle> WaylandIdle::Connect(std::chrono::milliseconds after, std::string &why, bool &offersNoIdle)
{
    offersNoIdle = false;
    wl_display *display = wl_display_connect(nullptr);
    if (display == nullptr) {
        why = "cannot connect to the Wayland compositor";
        return nullptr;
    }
    std::unique_ptr<WaylandIdle> idle(new WaylandIdle(display, after));
    idle->m_registry = wl_display_get_registry(display);
    wl_registry_add_listener(idle->m_registry, &kRegistryListener, idle.get());
    if (wl_display_roundtrip(display) < 0) {
        why = "the Wayland compositor closed the connection";
        return nullptr;
    }
    if (idle->m_notifier == nullptr && idle->m_kdeIdle == nullptr) {
        why = "the Wayland compositor offers no idle protocol (ext-idle-notify-v1 or org_kde_kwin_idle); on GNOME "
              "use its own screen blanking instead";
        offersNoIdle = true;
        return nullptr;
    }
    if (idle->m_seat == nullptr) {
        why = "the Wayland compositor has no seat";
        return nullptr;
    }
    idle->Watch();
    if (wl_display_roundtrip(display) < 0) {
        why = "the Wayland compositor refused the idle watch";
        return nullptr;
    }
    return idle;
}

WaylandIdle::WaylandIdle(wl_display *display, std::chrono::milliseconds after) : m_display(display), m_after(after) {}

WaylandIdle::~WaylandIdle()
{
    if (m_reading)
        wl_display_cancel_read(m_display);
    Unwatch();
    if (m_notifier != nullptr)
        ext_idle_notifier_v1_destroy(m_notifier);
    if (m_kdeIdle != nullptr)
        org_kde_kwin_idle_destroy(m_kdeIdle);
    if (m_seat != nullptr)
        wl_seat_destroy(m_seat);
    if (m_registry != nullptr)
        wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

const char *WaylandIdle::Protocol() const
{
    return m_notifier != nullptr ? ext_idle_notifier_v1_interface.name : org_kde_kwin_idle_interface.name;
}

void WaylandIdle::Announced(wl_registry *registry, uint32_t name, const char *interface)
{
    // The first seat: the idle protocols count input of one seat, and a desktop session
    // has one.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && m_seat == nullptr)
        m_seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 && m_notifier == nullptr)
        m_notifier =
            static_cast<ext_idle_notifier_v1 *>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0 && m_kdeIdle == nullptr)
        m_kdeIdle = static_cast<org_kde_kwin_idle *>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
}

void WaylandIdle::Watch()
{
    const auto milliseconds = static_cast<uint32_t>(m_after.count());
    if (m_notifier != nullptr) {
        m_notification = ext_idle_notifier_v1_get_idle_notification(m_notifier, milliseconds, m_seat);
        ext_idle_notification_v1_add_listener(m_notification, &kNotificationListener, this);
    } else {
        m_kdeTimeout = org_kde_kwin_idle_get_idle_timeout(m_kdeIdle, m_seat, milliseconds);
        org_kde_kwin_idle_timeout_add_listener(m_kdeTimeout, &kKdeTimeoutListener, this);
    }
}

void WaylandIdle::Unwatch()
{
    if (m_notification != nullptr)
        ext_idle_notification_v1_destroy(m_notification);
    if (m_kdeTimeout != nullptr)
        org_kde_kwin_idle_timeout_release(m_kdeTimeout);
    m_notification = nullptr;
    m_kdeTimeout = nullptr;
    m_idle = false;
    m_taken = false;
}

int WaylandIdle::Descriptor() const { return wl_display_get_fd(m_display); }

int WaylandIdle::PrepareWait()
{
    while (wl_display_prepare_read(m_display) != 0)
        wl_display_dispatch_pending(m_display);
    m_reading = true;
    wl_display_flush(m_display);
    return -1;
}

bool WaylandIdle::FinishWait(bool readable)
{
    m_reading = false;
    if (readable) {
        if (wl_display_read_events(m_display) < 0)
            return false;
    } else {
        wl_display_cancel_read(m_display);
    }
    return wl_display_dispatch_pending(m_display) >= 0;
}

bool WaylandIdle::TakeIdle()
{
    if (!m_idle) {
        m_taken = false;
        return false;
    }
    if (m_taken)
        return false;
    m_taken = true;
    return true;
}

void WaylandIdle::Restart()
{
    // A new watch counts its time from its creation: the protocols have no other way to
    // start a period again while the user stays idle.
    Unwatch();
    Watch();
}

} // namespace idlewatch
