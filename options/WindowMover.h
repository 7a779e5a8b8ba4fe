#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

// Moves a window with the pointer from a button press until the release, for window
// managers that do not take the move over themselves. It watches the application's
// mouse events, because the press grabbed the mouse for whichever child was hit. It is
// owned by the window and deletes itself at the release.
class WindowMover : public QObject {
    Q_OBJECT
public:
    explicit WindowMover(QWidget *window, QPoint pressGlobal);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    QPoint m_pressGlobal;
    QPoint m_startPos;
};
