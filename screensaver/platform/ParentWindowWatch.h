#pragma once

#include <QObject>
#include <QSize>

#include <cstdint>

class QSocketNotifier;
class X11Connection;

// Follows a window the saver was embedded into: its size changes and its end. Qt reads a
// foreign window's geometry once at best, so the events come over the saver's own X
// connection.
class ParentWindowWatch : public QObject {
    Q_OBJECT

public:
    ParentWindowWatch(X11Connection &connection, std::uint32_t window, QObject *parent = nullptr);

    // False when the window does not exist (any more).
    bool Start();

signals:
    void Resized(QSize size);
    void Destroyed();

private:
    void Drain();

    X11Connection &m_connection;
    std::uint32_t m_window;
    QSocketNotifier *m_notifier = nullptr;
};
