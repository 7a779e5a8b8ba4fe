#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Widget tests need one application object for the whole run. Test discovery runs
// this program at build time, where there may be no display: fall back to the
// offscreen platform then. The user's home and configuration folders are replaced by an
// empty one so that no test reads or changes real settings.
int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    if (!config.isValid())
        return 2;
    qputenv("HOME", config.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
