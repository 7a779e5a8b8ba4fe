// The real saver programs on a machine set up as a home user's (saver_lan_world.sh runs
// this test in namespaces of its own, on an X display of its own): a host name that maps
// to 127.0.1.1, a LAN address 192.168.0.5 on the interface with the default route, and a
// name server of the test's.
#include "FakeReadingServer.h"
#include "MachineAddress.h"
#include "Process.h"
#include "Wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::FakeReadingServer;
using testsupport::RunCommand;
using testsupport::WaitUntil;

namespace {

// How long a saver may take to end once asked. Ending takes a few tens of milliseconds;
// the bound leaves room for a loaded machine and still tells a saver that waits for a
// name server (two seconds and more) from one that does not.
constexpr auto kEndBound = 1000ms;

struct Program {
    const char *name;
    const char *path;
};

std::vector<Program> Programs()
{
    std::vector<Program> programs{{"nivalisx", NIVALISX_PATH}};
#ifdef NIVALIS_PATH
    programs.push_back({"nivalis", NIVALIS_PATH});
#endif
    return programs;
}

// The world's name server: takes every query and never answers one.
class SilentNameServer {
public:
    SilentNameServer() : m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(53);
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bound = bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0;
    }
    ~SilentNameServer() { close(m_fd); }
    bool Ok() const { return m_bound; }
    // Queries received so far.
    int Queries()
    {
        char buffer[1500];
        while (recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0)
            ++m_queries;
        return m_queries;
    }

private:
    int m_fd;
    bool m_bound = false;
    int m_queries = 0;
};

class SaverOnALan : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RunCommand("getent hosts \"$(hostname)\" | cut -d' ' -f1"), "127.0.1.1\n")
            << "not inside saver_lan_world.sh";
        const char *name = std::getenv("DISPLAY");
        ASSERT_TRUE(name && *name) << "needs the X display of scripts/with-xvfb";
        display = name;
        ASSERT_TRUE(config.isValid());
    }

    // A settings file with these lines in [Settings]; none means a first start.
    void WriteSettings(const QString &lines)
    {
        QDir(config.path()).mkpath(".config/Temper");
        QFile ini(config.filePath(".config/Temper/Temper.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (!lines.isEmpty())
            ini.write(("[Settings]\n" + lines).toUtf8());
    }

    std::map<std::string, std::string> Environment() const
    {
        return {{"DISPLAY", display},
                {"HOME", config.path().toStdString()},
                {"XDG_RUNTIME_DIR", config.path().toStdString()},
                {"XSCREENSAVER_WINDOW", ""},
                {"QT_QPA_PLATFORM", ""},
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + config.filePath("no-bus").toStdString()}};
    }

    bool WindowShown(const Program &program)
    {
        return !RunCommand("xdotool search --onlyvisible --name '^" + std::string(program.name) + "$'").empty();
    }

    // Starts the saver full screen on row 3, whose first address is a host name, and
    // returns once its window is up and a look-up of that name is waiting for the name
    // server.
    std::unique_ptr<ChildProcess> StartWaitingForTheNameServer(const Program &program, SilentNameServer &dns)
    {
        WriteSettings("NumIP=3\nTimeOut=5\n");
        auto saver = std::make_unique<ChildProcess>(std::vector<std::string>{program.path, "/s"}, Environment());
        EXPECT_TRUE(WaitUntil([&] { return WindowShown(program); }, 30s)) << "the window did not come up";
        // A query that comes after the window is up belongs to a look-up under way now.
        const int before = dns.Queries();
        EXPECT_TRUE(WaitUntil([&] { return dns.Queries() > before; }, 20s)) << "the saver asked no name server";
        return saver;
    }

    // Milliseconds from now until the saver has ended, or nothing if it has not within 20 s.
    static std::optional<long> MillisecondsToEnd(ChildProcess &saver)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!saver.WaitExit(20s))
            return std::nullopt;
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }

    std::string display;
    QTemporaryDir config;
};

TEST(MachineAddressOnALan, IsTheAddressOfTheInterfaceWithTheDefaultRoute)
{
    uint32_t address = 0;
    ASSERT_EQ(machineaddress::Find(&address), 0);
    EXPECT_EQ(address, inet_addr("192.168.0.5"));
}

// Each program guesses its provider row from the machine's LAN address, not from its
// host name's 127.0.1.1: 192.168.0.5 gives row 1, whose one server is 192.168.3.42.
TEST_F(SaverOnALan, FirstStartPollsTheServerOfTheLansProvider)
{
    // The first addresses of rows 0, 1 and 2, each with a listener on this machine.
    const std::vector<std::string> firstAddresses{"10.17.32.16", "192.168.3.42", "10.0.0.63"};
    for (const std::string &address : firstAddresses)
        RunCommand("ip addr add " + address + "/32 dev lo 2>/dev/null");
    for (const Program &program : Programs()) {
        SCOPED_TRACE(program.name);
        std::vector<std::unique_ptr<FakeReadingServer>> servers;
        for (const std::string &address : firstAddresses) {
            servers.push_back(std::make_unique<FakeReadingServer>());
            ASSERT_TRUE(servers.back()->Start(address, 25002)) << address;
        }
        WriteSettings({});
        ChildProcess saver({program.path, "/s"}, Environment());
        EXPECT_TRUE(WaitUntil([&] { return !servers[1]->Requests().empty(); }, 20s)) << "192.168.3.42 was not polled";
        EXPECT_TRUE(servers[0]->Requests().empty()) << "row 0 was polled";
        EXPECT_TRUE(servers[2]->Requests().empty()) << "row 2 was polled";
        EXPECT_TRUE(saver.Running());
    }
}

// A name server that swallows queries must not hold up the screen: a stop signal and a
// pointer move each end the saver at once, while a look-up is waiting.
TEST_F(SaverOnALan, ANameServerThatNeverAnswersDoesNotHoldUpTheEnd)
{
    SilentNameServer dns;
    ASSERT_TRUE(dns.Ok()) << "cannot listen on 127.0.0.1:53";
    for (const Program &program : Programs()) {
        SCOPED_TRACE(program.name);
        {
            const std::unique_ptr<ChildProcess> saver = StartWaitingForTheNameServer(program, dns);
            saver->Signal(SIGTERM);
            const std::optional<long> ms = MillisecondsToEnd(*saver);
            ASSERT_TRUE(ms) << "SIGTERM did not end it";
            EXPECT_LT(*ms, kEndBound.count()) << "SIGTERM took " << *ms << " ms";
            std::printf("%s: SIGTERM to end %ld ms\n", program.name, *ms);
        }
        {
            const std::unique_ptr<ChildProcess> saver = StartWaitingForTheNameServer(program, dns);
            // The first position seen only records it; the move away ends the run.
            ASSERT_EQ(std::system("xdotool mousemove --sync 200 200 >/dev/null 2>&1"), 0);
            std::this_thread::sleep_for(300ms);
            ASSERT_TRUE(saver->Running());
            ASSERT_EQ(std::system("xdotool mousemove --sync 600 400 >/dev/null 2>&1"), 0);
            const std::optional<long> ms = MillisecondsToEnd(*saver);
            ASSERT_TRUE(ms) << "the pointer move did not end it";
            EXPECT_LT(*ms, kEndBound.count()) << "the pointer move took " << *ms << " ms to end it";
            std::printf("%s: pointer move to end %ld ms\n", program.name, *ms);
        }
    }
}

} // namespace
