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
    // The mover deletes itself when the button comes up.
    new WindowMover(top, pressGlobal);
}

} // namespace mMoveWin
