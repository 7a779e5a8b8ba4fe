#include "FontconfigPlatform.h"
#include "frmMain.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Every outcome is told in a message box. Without a display Qt would abort with a
    // core dump and a paragraph about platform plugins; say it plainly instead, before
    // anything is installed that the user would not hear about.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "letterfall: no display to show its messages on (DISPLAY is not set); "
                             "nothing was installed\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(frmMain::Title);
    FontconfigPlatform platform;
    return frmMain(platform).load();
}
