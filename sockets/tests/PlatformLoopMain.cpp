// Runs the socket tests on the library's own event loop of the platform.
#include "LayerSupport.h"

#include <gtest/gtest.h>

std::shared_ptr<socklayer::IEventLoop> testsupport::TestEventLoop() { return socklayer::CreatePlatformEventLoop(); }

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    modSocketDriver::SetEventLoop(testsupport::TestEventLoop());
    return RUN_ALL_TESTS();
}
