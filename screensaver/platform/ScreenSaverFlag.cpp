#include "ScreenSaverFlag.h"

#include "X11Connection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
// A desktop that hangs on the bus must not hold the saver's start for long.
constexpr int kCallTimeoutMs = 1000;

} // namespace

ScreenSaverFlag::ScreenSaverFlag(X11Connection &connection) : m_connection(connection) {}

void ScreenSaverFlag::SetActive(bool active)
{
    m_connection.SuspendScreenSaver(!active);
    if (active)
        UnInhibit();
    else
        Inhibit();
}

void ScreenSaverFlag::Inhibit()
{
    if (m_inhibited)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Asked by hand rather than through the bus interface object, whose calls wait the
    // default 25 s: a bus that does not answer must cost the start no more than a second.
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << kService;
    const QDBusMessage owned = bus.call(ask, QDBus::Block, kCallTimeoutMs);
    if (owned.type() != QDBusMessage::ReplyMessage || owned.arguments().isEmpty()
        || !owned.arguments().constFirst().toBool())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
    call << QStringLiteral("nivalis") << QStringLiteral("Showing the outdoor temperature");
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    m_cookie = reply.arguments().constFirst().toUInt();
    m_inhibited = true;
}

void ScreenSaverFlag::UnInhibit()
{
    if (!m_inhibited)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
    call << m_cookie;
    QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
    m_inhibited = false;
}
