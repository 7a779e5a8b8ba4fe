// Gives a headless wlroots compositor (sway) a pointer for as long as it runs: sway's
// headless back end has no input devices, and without one its seat offers no pointer to
// clients, so the pointer that `swaymsg seat - cursor` moves and clicks reaches nobody.
// A virtual pointer of the wlr-virtual-pointer-unstable-v1 protocol (wlroots, MIT
// licence) is such a device. Debian carries no XML of that protocol, and the two
// interfaces below are all this program needs of it.
//
//   virtual_pointer        (with WAYLAND_DISPLAY set; runs until it is killed)
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

namespace {

// Request signatures as the protocol gives them: "?o" a nullable object, "n" a new id,
// "u" an unsigned number, "f" a fixed-point one, "i" a signed one. libwayland takes the
// type lists as mutable arrays.
const wl_interface *kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};

const wl_message kPointerRequests[] = {
    {"motion", "uff", kNoTypes},   {"motion_absolute", "uuuuu", kNoTypes},
    {"button", "uuu", kNoTypes},   {"axis", "uuf", kNoTypes},
    {"frame", "", kNoTypes},       {"axis_source", "u", kNoTypes},
    {"axis_stop", "uu", kNoTypes}, {"axis_discrete", "uufi", kNoTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, kPointerRequests, 0, nullptr};

const wl_interface *kCreateTypes[] = {&wl_seat_interface, &kPointerInterface};
const wl_message kManagerRequests[] = {
    {"create_virtual_pointer", "?on", kCreateTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kManagerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, kManagerRequests, 0, nullptr};

struct Globals {
    wl_seat *seat = nullptr;
    wl_proxy *manager = nullptr;
};

void Announced(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr)
        globals->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, kManagerInterface.name) == 0)
        globals->manager = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &kManagerInterface, 1));
}

void Removed(void *, wl_registry *, uint32_t) {}

const wl_registry_listener kRegistryListener = {Announced, Removed};

} // namespace

int main()
{
    wl_display *display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "virtual_pointer: cannot connect to the Wayland display\n");
        return 2;
    }
    Globals globals;
    wl_registry_add_listener(wl_display_get_registry(display), &kRegistryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.manager == nullptr) {
        std::fprintf(stderr, "virtual_pointer: the compositor offers no %s\n", kManagerInterface.name);
        return 2;
    }
    wl_proxy_marshal_constructor(globals.manager, 0, &kPointerInterface, globals.seat, nullptr);
    if (wl_display_roundtrip(display) < 0) {
        std::fprintf(stderr, "virtual_pointer: the compositor refused the pointer\n");
        return 2;
    }
    // The device lives as long as the connection: wait until the compositor goes or
    // this program is killed.
    while (wl_display_dispatch(display) != -1) {
    }
    return 0;
}
