// The real saver polling the real server: nivalis on the X display of the test run,
// temperd on 127.0.0.1:25002, in a network namespace of this test's own (port 25002 is
// fixed, and other tests stand up fake servers on it).

#include "ChildProcess.h"
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono_literals;

std::string FileText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SaverExchange : public TempDir {};

}  // namespace

TEST_F(SaverExchange, NivalisStoresWhatTemperdReads)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (the suite runs under scripts/with-xvfb)";
    const std::string value = Write("outdoor", "-7.4\n");
    ChildProcess temperd(TEMPERD_BINARY, {"--listen", "127.0.0.1", "--source", "value:" + value, "--interval", "1"});
    ASSERT_TRUE(temperd.Started());

    // Row 3 ("Интернет") with its first address pointing here, polling every 5 s.
    std::filesystem::create_directories(dir_ / "config" / "Temper");
    const std::string ini = (dir_ / "config" / "Temper" / "Temper.ini").string();
    std::ofstream(ini) << "[Settings]\nNumIP=3\nInetIP=127.0.0.1\nTimeOut=5\n";

    ChildProcess saver(NIVALIS_BINARY, {"/s"},
                       {"XDG_CONFIG_HOME=" + (dir_ / "config").string(), "LC_ALL=C.UTF-8", "LANG=C.UTF-8"});
    ASSERT_TRUE(saver.Started());
    bool stored = false;
    for (int i = 0; i < 300 && !stored; ++i) {
        std::this_thread::sleep_for(100ms);
        stored = FileText(ini).find("Temper=-7.4") != std::string::npos;
        ASSERT_TRUE(saver.Running()) << "the saver ended with status " << saver.Wait(0ms)
                                     << " (a key or a pointer move ends it): " << saver.Errors();
    }
    EXPECT_TRUE(stored) << FileText(ini) << "\ntemperd: " << temperd.Errors() << "\nnivalis: " << saver.Errors();
    EXPECT_NE(temperd.Errors().find("reading from value:"), std::string::npos) << temperd.Errors();
}
