#pragma once

#include <QObject>

// Receives DrainEvents on the UI thread. It is never deleted, so a handler that
// destroys a sink while its queue is being drained cannot pull the receiving
// object out from under the running event.
class DrainPump : public QObject {
    Q_OBJECT

public:
    static DrainPump *ForCurrentThread();

protected:
    void customEvent(QEvent *event) override;

private:
    DrainPump() = default;
};
