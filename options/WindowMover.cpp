#include "WindowMover.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

WindowMover::WindowMover(QWidget *window, QPoint pressGlobal)
    : QObject(window), m_window(window), m_pressGlobal(pressGlobal), m_startPos(window->pos())
{
    qApp->installEventFilter(this);
}

bool WindowMover::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        if (m_window) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            m_window->move(m_startPos + (mouse->globalPosition().toPoint() - m_pressGlobal));
        }
        // The child under the press would act on the drag (a slider, say): it is ours.
        return true;
    case QEvent::MouseButtonRelease:
        deleteLater();
        qApp->removeEventFilter(this);
        return false;
    default: return QObject::eventFilter(watched, event);
    }
}
