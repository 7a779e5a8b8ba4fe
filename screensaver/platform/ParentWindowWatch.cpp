#include "ParentWindowWatch.h"

#include "X11Connection.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>

ParentWindowWatch::ParentWindowWatch(X11Connection &connection, std::uint32_t window, QObject *parent)
    : QObject(parent), m_connection(connection), m_window(window)
{
}

bool ParentWindowWatch::Start()
{
    if (!m_connection.WatchStructure(m_window))
        return false;
    m_notifier = new QSocketNotifier(m_connection.FileDescriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ParentWindowWatch::Drain);
    // Xlib may already have queued events while it waited for earlier replies; they would
    // never wake the notifier.
    Drain();
    return true;
}

void ParentWindowWatch::Drain()
{
    Display *display = m_connection.XDisplay();
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ConfigureNotify && event.xconfigure.window == m_window)
            emit Resized(QSize(event.xconfigure.width, event.xconfigure.height));
        else if (event.type == DestroyNotify && event.xdestroywindow.window == m_window)
            emit Destroyed();
    }
}
