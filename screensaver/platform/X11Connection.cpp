#include "X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace {

// X errors arrive asynchronously through a process-wide handler. The few requests that
// can fail here (a window id that names nothing) are made under this guard, which
// collects the error instead of letting Xlib's default handler end the process.
int g_lastError = 0;

int RecordError(Display *, XErrorEvent *event)
{
    g_lastError = event->error_code;
    return 0;
}

class ErrorTrap {
public:
    explicit ErrorTrap(Display *display) : m_display(display)
    {
        XSync(m_display, False);
        g_lastError = 0;
        m_previous = XSetErrorHandler(RecordError);
    }
    ~ErrorTrap() { XSetErrorHandler(m_previous); }
    ErrorTrap(const ErrorTrap &) = delete;
    ErrorTrap &operator=(const ErrorTrap &) = delete;

    bool Failed()
    {
        XSync(m_display, False);
        return g_lastError != 0;
    }

private:
    Display *m_display;
    int (*m_previous)(Display *, XErrorEvent *) = nullptr;
};

} // namespace

X11Connection::X11Connection() : m_display(XOpenDisplay(nullptr)) {}

X11Connection::~X11Connection()
{
    if (m_display)
        XCloseDisplay(m_display);
}

int X11Connection::FileDescriptor() const { return m_display ? ConnectionNumber(m_display) : -1; }

std::uint32_t X11Connection::RootWindowId() const
{
    return m_display ? static_cast<std::uint32_t>(DefaultRootWindow(m_display)) : 0;
}

std::optional<QRect> X11Connection::WindowGeometry(std::uint32_t window) const
{
    if (!m_display || window == 0)
        return std::nullopt;
    ErrorTrap trap(m_display);
    ::Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    const Status ok = XGetGeometry(m_display, window, &root, &x, &y, &width, &height, &border, &depth);
    if (trap.Failed() || !ok)
        return std::nullopt;
    return QRect(x, y, static_cast<int>(width), static_cast<int>(height));
}

bool X11Connection::WatchStructure(std::uint32_t window) const
{
    if (!m_display)
        return false;
    ErrorTrap trap(m_display);
    XSelectInput(m_display, window, StructureNotifyMask);
    return !trap.Failed();
}

bool X11Connection::KeepOffTaskbar(std::uint32_t window) const
{
    if (!m_display || window == 0)
        return false;
    ErrorTrap trap(m_display);
    const Atom state = XInternAtom(m_display, "_NET_WM_STATE", False);
    const Atom skip[] = {XInternAtom(m_display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                         XInternAtom(m_display, "_NET_WM_STATE_SKIP_PAGER", False)};
    XChangeProperty(m_display, window, state, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char *>(skip), 2);
    // Failed() syncs, so the property is in place before Qt's own connection reads it.
    return !trap.Failed();
}

bool X11Connection::SuspendScreenSaver(bool suspend) const
{
    if (!m_display)
        return false;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(m_display, &eventBase, &errorBase))
        return false;
    XScreenSaverSuspend(m_display, suspend ? True : False);
    XFlush(m_display);
    return true;
}
