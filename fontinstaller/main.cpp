#include "FontconfigPlatform.h"
#include "frmMain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(frmMain::Title);
    FontconfigPlatform platform;
    return frmMain(platform).load();
}
