#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the UI thread, so that a host stopping
// the saver gets the normal unload steps. The handler only writes one byte to a pipe,
// the one thing that is safe inside a signal handler.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe or the handlers could not be set up.
    bool Install();

signals:
    void Received(int signalNumber);

private:
    void Read();

    QSocketNotifier *m_notifier = nullptr;
};
