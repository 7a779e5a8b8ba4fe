#include "QtNotifier.h"

#include "NotifierScope.h"

QtNotifier::QtNotifier(int fd, socklayer::WatchKind kind, std::function<void()> onReady)
    : notifier_(new QSocketNotifier(fd, kind == socklayer::WatchKind::Read ? QSocketNotifier::Read
                                                                           : QSocketNotifier::Write)),
      onReady_(std::move(onReady))
{
    notifier_->setEnabled(false);
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] {
        // The scope delivers what the callback posted as soon as it ends, which may
        // destroy this object; nothing of it is used after the callback.
        NotifierScope scope;
        onReady_();
    });
}

QtNotifier::~QtNotifier()
{
    // Disabled at once, so that the descriptor may be closed right after.
    notifier_->setEnabled(false);
    QObject::disconnect(notifier_, nullptr, nullptr, nullptr);
    notifier_->deleteLater();
}

void QtNotifier::setEnabled(bool enabled) { notifier_->setEnabled(enabled); }

bool QtNotifier::isEnabled() const { return notifier_->isEnabled(); }
