// The real saver polling the real server: the saver on the X display of the test run,
// temperd on port 25002, each test in a network namespace of its own (port 25002 is
// fixed, other tests stand up fake servers on it, and some tests change addresses and
// routes).

#include "Process.h"
#include "TempDir.h"

#include <chrono>
#include <csignal>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;

std::string FileText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SaverExchange : public TempDir {
protected:
    // Row 3 ("Интернет") with its first address set to address, polling every 5 s.
    std::string WriteSettings(const std::string &address)
    {
        std::filesystem::create_directories(m_dir / ".config" / "Temper");
        const std::string ini = (m_dir / ".config" / "Temper" / "Temper.ini").string();
        std::ofstream(ini) << "[Settings]\nNumIP=3\nInetIP=" << address << "\nTimeOut=5\n";
        return ini;
    }
    std::map<std::string, std::string> SaverEnvironment() const
    {
        return {{"HOME", m_dir.string()}, {"LC_ALL", "C.UTF-8"}, {"LANG", "C.UTF-8"}};
    }
    // Waits up to 30 s for the reading to reach the store while the saver keeps running.
    void ExpectStored(ChildProcess &saver, ChildProcess &temperd, const std::string &ini, const std::string &line)
    {
        bool stored = false;
        for (int i = 0; i < 300 && !stored; ++i) {
            std::this_thread::sleep_for(100ms);
            stored = FileText(ini).find(line) != std::string::npos;
            ASSERT_TRUE(saver.Running()) << "the saver ended with status " << saver.WaitExit(0ms).value_or(-1)
                                         << " (a key or a pointer move ends it): " << saver.Errors();
        }
        EXPECT_TRUE(stored) << FileText(ini) << "\ntemperd: " << temperd.Errors() << "\nsaver: " << saver.Errors();
    }
};

} // namespace

TEST_F(SaverExchange, NivalisStoresWhatTemperdReads)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (the suite runs under scripts/with-xvfb)";
    const std::string value = Write("outdoor", "-7.4\n");
    ChildProcess temperd({TEMPERD_BINARY, "--listen", "127.0.0.1", "--source", "value:" + value, "--interval", "1"});
    ASSERT_TRUE(temperd.Started());

    const std::string ini = WriteSettings("127.0.0.1");
    ChildProcess saver({NIVALIS_BINARY, "/s"}, SaverEnvironment());
    ASSERT_TRUE(saver.Started());
    ExpectStored(saver, temperd, ini, "Temper=-7.4");
    EXPECT_NE(temperd.Errors().find("reading from value:"), std::string::npos) << temperd.Errors();
}

// A server host with two addresses whose local route prefers the second as the source:
// temperd listens on the wildcard address, and a reply whose source the kernel picked
// would come from the address the saver did not poll, which the saver's sender check
// drops. The reply must leave from the polled address.
TEST_F(SaverExchange, ServerWithTwoAddressesAnswersFromThePolledOne)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (the suite runs under scripts/with-xvfb)";
    const std::string polled = "192.0.2.1";
    const std::string other = "192.0.2.2";
    ASSERT_EQ(std::system(("ip addr add " + polled + "/32 dev lo && ip addr add " + other
                           + "/32 dev lo && ip route change local " + polled
                           + " dev lo table local proto kernel scope host src " + other)
                              .c_str()),
              0);
    ASSERT_NE(testsupport::RunCommand("ip route get " + polled).find("src " + other), std::string::npos)
        << "the route does not prefer the other address; the test would show nothing";

    const std::string value = Write("outdoor", "-7.4\n");
    ChildProcess temperd({TEMPERD_BINARY, "--listen", "0.0.0.0", "--source", "value:" + value, "--interval", "1"});
    ASSERT_TRUE(temperd.Started());
    for (const char *program : {NIVALIS_BINARY, NIVALISX_BINARY}) {
        SCOPED_TRACE(program);
        const std::string ini = WriteSettings(polled);
        ChildProcess saver({program, "/s"}, SaverEnvironment());
        ASSERT_TRUE(saver.Started());
        ExpectStored(saver, temperd, ini, "Temper=-7.4");
    }
}
