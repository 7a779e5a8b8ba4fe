#include "FreePort.h"
#include "OtherUser.h"
#include "Process.h"
#include "TempDir.h"
#include "UdpClient.h"
#include "history/HistoryStore.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <httplib.h>
#include <iterator>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

// The whole program in trouble it cannot mend: each kind is said in its log and on its
// page, and the savers are answered all the while.

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string Slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A folder of its own for one trouble: where temperd keeps its history, what runs it, and
// what must hold once it has stopped.
struct Trouble {
    std::string source; // the thermometer's file
    std::string stateDir;
    std::vector<std::string> runAs;        // a command that runs temperd as someone else
    std::function<void()> afterFirstReply; // made worse once temperd answers
    std::function<void()> beforeStop;      // mended before the stop
    std::function<void(const std::string &log)> afterStop;
    std::string skip; // why this machine cannot show it
};

class TemperdTrouble : public TempDir {
protected:
    // A small tmpfs on PathOf(name), in a mount namespace of this process's own, so that
    // nothing outside sees it; filled to the last byte with a file beside the history.
    std::string FullDisk(const std::string &name)
    {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("no mount namespace of its own: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("mounts cannot be made private: ") + std::strerror(errno);
        fs::create_directories(PathOf(name));
        if (::mount("temperd-full", PathOf(name).c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0)
            return std::string("no tmpfs: ") + std::strerror(errno);
        m_mounted = PathOf(name);
        const int fd = ::open(PathOf(name + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const std::string block(4096, 'f');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full ? std::string() : "the tmpfs did not fill up";
    }

    void TearDown() override
    {
        if (!m_mounted.empty())
            ::umount2(m_mounted.c_str(), MNT_DETACH);
        TempDir::TearDown();
    }

    std::string m_mounted;
};

std::string WaitForLog(testsupport::ChildProcess &temperd, const std::string &text)
{
    std::string log;
    for (int attempt = 0; attempt < 100; ++attempt) {
        log = temperd.Errors();
        if (log.find(text) != std::string::npos)
            break;
        std::this_thread::sleep_for(50ms);
    }
    return log;
}

} // namespace

TEST_F(TemperdTrouble, IsSaidInTheLogAndOnThePageWhileSaversAreAnswered)
{
    const std::time_t now = std::time(nullptr);
    // Anyone may read the thermometer's file and walk to the folders in here.
    ASSERT_EQ(::chmod(m_dir.c_str(), 0755), 0);
    const std::string value = Write("outdoor", "4.5\n");
    const struct {
        const char *name;
        std::function<Trouble()> make;
        std::string says; // in the log and on the English page
        std::string reply;
        std::string alsoLogged;
    } cases[] = {
        {"damaged database",
         [this, value] {
             Trouble trouble;
             trouble.source = value;
             trouble.stateDir = PathOf("damaged");
             fs::create_directories(trouble.stateDir);
             const std::string file = Write("damaged/history.sqlite3", std::string(8192, 'x'));
             trouble.afterStop = [file](const std::string &) {
                 EXPECT_EQ(Slurp(file), std::string(8192, 'x')) << "a damaged file is the user's";
             };
             return trouble;
         },
         "is damaged; move it away",
         " 4.5",
         {}},
        {"read-only folder",
         [this, value] {
             // Owned by this test's user, so that even a root who ignores modes is kept
             // out once temperd runs as somebody else.
             Trouble trouble;
             trouble.source = value;
             trouble.stateDir = PathOf("readonly");
             trouble.runAs = {"/usr/bin/setpriv", "--reuid=" + std::to_string(testsupport::kOtherUserId),
                              "--regid=" + std::to_string(testsupport::kOtherGroupId), "--clear-groups"};
             trouble.skip = testsupport::WhyNoOtherUser();
             if (::access(trouble.runAs[0].c_str(), X_OK) != 0)
                 trouble.skip = "no setpriv (util-linux)";
             fs::create_directories(trouble.stateDir);
             ::chmod(trouble.stateDir.c_str(), 0755);
             return trouble;
         },
         "cannot open " + PathOf("readonly") + "/history.sqlite3",
         " 4.5",
         {}},
        {"full disk",
         [this, value] {
             Trouble trouble;
             trouble.source = value;
             trouble.stateDir = PathOf("full");
             trouble.skip = FullDisk("full");
             trouble.beforeStop = [this] { fs::remove(PathOf("full/filler")); };
             trouble.afterStop = [this](const std::string &log) {
                 // What waited in memory is written once the disk has room again.
                 temperd::HistoryStore history(PathOf("full"), 30, [](const std::string &) {});
                 history.Flush(std::time(nullptr));
                 const auto points = history.Points(0, std::time(nullptr) + 60);
                 ASSERT_FALSE(points.empty()) << log;
                 EXPECT_EQ(points.back().celsius, 4.5);
             };
             return trouble;
         },
         "disk is full",
         " 4.5",
         {}},
        {"source failing for an hour",
         [this, now] {
             // The file was last written an hour ago, and what it holds now is no number.
             Trouble trouble;
             trouble.source = Write("stale", "-3.5\n");
             const utimbuf hourAgo{now - 3700, now - 3700};
             ::utime(trouble.source.c_str(), &hourAgo);
             trouble.stateDir = PathOf("state-stale");
             trouble.afterFirstReply = [this] { Write("stale", "broken\n"); };
             return trouble;
         },
         "for over an hour", " -3.5", "not a number; answering with the last good reading"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Trouble trouble = c.make();
        if (!trouble.skip.empty()) {
            std::cout << "[ NOTE ] " << c.name << " not tried: " << trouble.skip << "\n";
            continue;
        }
        const std::uint16_t port = FreeLoopbackPort(SOCK_DGRAM);
        const std::uint16_t http = FreeLoopbackPort(SOCK_STREAM);
        std::vector<std::string> argv = trouble.runAs;
        argv.insert(argv.end(), {TEMPERD_BINARY, "--source", "value:" + trouble.source, "--listen", "127.0.0.1",
                                 "--port", std::to_string(port), "--interval", "1", "--http",
                                 "127.0.0.1:" + std::to_string(http), "--state-dir", trouble.stateDir});
        testsupport::ChildProcess temperd(argv);
        UdpClient saver;
        std::optional<std::string> reply = saver.FirstReply(port);
        ASSERT_TRUE(reply) << "no reply from temperd\n" << temperd.Errors();
        if (trouble.afterFirstReply)
            trouble.afterFirstReply();

        const std::string log = WaitForLog(temperd, c.alsoLogged.empty() ? c.says : c.alsoLogged);
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        EXPECT_NE(log.find(c.alsoLogged), std::string::npos) << log;
        httplib::Client client("127.0.0.1", http);
        const auto page = client.Get("/", {{"Accept-Language", "en"}});
        ASSERT_TRUE(page) << log;
        EXPECT_EQ(page->status, 200);
        EXPECT_NE(page->body.find(c.says), std::string::npos) << page->body;
        // Answered all the while, and each time.
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(saver.Send(UdpClient::Request(), port));
            reply = saver.Receive(2000);
            ASSERT_TRUE(reply) << "request " << i << " unanswered\n" << temperd.Errors();
            EXPECT_TRUE(reply->ends_with(c.reply)) << *reply;
        }

        if (trouble.beforeStop)
            trouble.beforeStop();
        temperd.Signal(SIGTERM);
        EXPECT_EQ(temperd.WaitExit(10s), 0) << temperd.Errors();
        if (trouble.afterStop)
            trouble.afterStop(temperd.Errors());
    }
}
