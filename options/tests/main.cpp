#include <QApplication>

#include <gtest/gtest.h>

// Widget tests need one application object for the whole run. Test discovery runs
// this program at build time, where there may be no display: fall back to the
// offscreen platform then.
int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
