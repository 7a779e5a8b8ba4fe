// The logic tests run with a QCoreApplication alive, as the programs do: its constructor
// sets the C library's locale from the environment, so number texts made or read through
// the C library would follow the user's locale here exactly as they do for users.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
