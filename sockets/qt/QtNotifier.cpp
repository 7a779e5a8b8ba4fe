#include "QtNotifier.h"

#include "NotifierScope.h"

QtNotifier::QtNotifier(int fd, socklayer::WatchKind kind, std::function<void()> onReady)
    : m_notifier(
        new QSocketNotifier(fd, kind == socklayer::WatchKind::Read ? QSocketNotifier::Read : QSocketNotifier::Write)),
      m_onReady(std::make_shared<const std::function<void()>>(std::move(onReady)))
{
    m_notifier->setEnabled(false);
    // The callback hands readiness straight to the socket's owner, whose handler may
    // destroy this object: the activation holds the callback itself. The scope delivers
    // what the handlers posted as soon as the callback ends.
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [onReady = m_onReady] {
        NotifierScope scope;
        (*onReady)();
    });
}

QtNotifier::~QtNotifier()
{
    // Disabled at once, so that the descriptor may be closed right after.
    m_notifier->setEnabled(false);
    QObject::disconnect(m_notifier, nullptr, nullptr, nullptr);
    m_notifier->deleteLater();
}

void QtNotifier::SetEnabled(bool enabled) { m_notifier->setEnabled(enabled); }

bool QtNotifier::IsEnabled() const { return m_notifier->isEnabled(); }
