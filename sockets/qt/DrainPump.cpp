#include "DrainPump.h"

#include "DrainEvent.h"

DrainPump *DrainPump::ForCurrentThread()
{
    // One per thread that makes sinks (in practice the UI thread), kept to the end
    // of the process.
    static thread_local DrainPump *pump = new DrainPump;
    return pump;
}

void DrainPump::customEvent(QEvent *event)
{
    if (event->type() == DrainEvent::EventType())
        static_cast<DrainEvent *>(event)->Queue()->Drain();
    else
        QObject::customEvent(event);
}
