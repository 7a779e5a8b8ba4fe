#include "ScreenSaverFlag.h"

#include "X11Connection.h"

#ifdef NIVALIS_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QString>
#endif

#ifdef NIVALIS_HAVE_DBUS
namespace {

const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");
// A desktop that hangs on the bus must not hold the saver's start for long.
constexpr int CallTimeoutMs = 1000;

} // namespace
#endif

ScreenSaverFlag::ScreenSaverFlag(X11Connection &connection) : m_connection(connection) {}

void ScreenSaverFlag::SetActive(bool active)
{
    m_connection.SuspendScreenSaver(!active);
    if (active)
        UnInhibit();
    else
        Inhibit();
}

#ifdef NIVALIS_HAVE_DBUS
void ScreenSaverFlag::Inhibit()
{
    if (m_inhibited)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(Service))
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Inhibit"));
    call << QStringLiteral("nivalis") << QStringLiteral("Showing the outdoor temperature");
    const QDBusMessage reply = bus.call(call, QDBus::Block, CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    m_cookie = reply.arguments().constFirst().toUInt();
    m_inhibited = true;
}

void ScreenSaverFlag::UnInhibit()
{
    if (!m_inhibited)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("UnInhibit"));
    call << m_cookie;
    QDBusConnection::sessionBus().call(call, QDBus::Block, CallTimeoutMs);
    m_inhibited = false;
}
#else
// Built without Qt D-Bus: the X extension's suspension is all there is.
void ScreenSaverFlag::Inhibit() {}
void ScreenSaverFlag::UnInhibit() {}
#endif
