#include "mMoveWin.h"

#include "WindowMover.h"

#include <QWidget>
#include <QWindow>

namespace mMoveWin {

void DragWindow(QWidget *window, QPoint pressGlobal)
{
    if (!window)
        return;
    QWidget *top = window->window();
    QWindow *handle = top->windowHandle();
    if (handle && handle->startSystemMove())
        return;
    // A release that never arrived (a grab broken by another program) must not leave a
    // second mover pulling the window from an old origin.
    for (WindowMover *old : top->findChildren<WindowMover *>(Qt::FindDirectChildrenOnly))
        delete old;
    // The mover deletes itself when the button comes up.
    new WindowMover(top, pressGlobal);
}

} // namespace mMoveWin
