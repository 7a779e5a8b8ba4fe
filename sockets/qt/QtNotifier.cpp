#include "QtNotifier.h"

#include "NotifierScope.h"

QtNotifier::QtNotifier(int fd, socklayer::WatchKind kind, std::function<void()> onReady)
    : m_notifier(
        new QSocketNotifier(fd, kind == socklayer::WatchKind::Read ? QSocketNotifier::Read : QSocketNotifier::Write)),
      m_onReady(std::move(onReady))
{
    m_notifier->setEnabled(false);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] {
        // The scope delivers what the callback posted as soon as it ends, which may
        // destroy this object; nothing of it is used after the callback.
        NotifierScope scope;
        m_onReady();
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
