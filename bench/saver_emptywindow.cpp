// The baseline of the saver benchmark: the cheapest full-screen Qt window there is, black,
// frameless, on top, with the cursor hidden, doing nothing.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::black);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.showFullScreen();
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    return app.exec();
}
