#include <QApplication>

#include <gtest/gtest.h>

// The message box tests need an application object. Test discovery runs this
// program at build time, where there may be no display: use the offscreen
// platform then. The end-to-end test starts the real program on the X server
// by itself.
int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
