// Runs the same socket tests on Qt's event loop, as the Qt programs use the library.
#include "EventLoopFactory.h"
#include "LayerSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

std::shared_ptr<socklayer::IEventLoop> testsupport::TestEventLoop() { return qtbridge::CreateEventLoop(); }

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    modSocketDriver::SetEventLoop(testsupport::TestEventLoop());
    return RUN_ALL_TESTS();
}
