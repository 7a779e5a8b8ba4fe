#include "QtNotifier.h"

QtNotifier::QtNotifier(int fd, posixsock::WatchKind kind, std::function<void()> onReady)
    : notifier_(fd, kind == posixsock::WatchKind::Read ? QSocketNotifier::Read : QSocketNotifier::Write),
      onReady_(std::move(onReady))
{
    notifier_.setEnabled(false);
    QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_, [this] { onReady_(); });
}

void QtNotifier::setEnabled(bool enabled) { notifier_.setEnabled(enabled); }

bool QtNotifier::isEnabled() const { return notifier_.isEnabled(); }
