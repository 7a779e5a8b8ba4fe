/*
 * Runs the temperd binary as a child process and checks it from outside: status 2 with a prefixed
 * reason for bad start-up arguments, a UDP reply carrying the file's reading, the last good
 * reading kept once the file breaks, unsaved history written on SIGTERM or SIGINT, and help or
 * version printed with status 0. Each server started through Temperd gets XDG_STATE_HOME set to
 * one temporary folder shared by the whole run.
 */
#include "FreePort.h"
#include "Process.h"
#include "TempDir.h"
#include "UdpClient.h"
#include "history/HistoryStore.h"

#include <chrono>
#include <csignal>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

using namespace std::chrono_literals;

// The binary's path becomes argv[0], ahead of the given arguments.
std::vector<std::string> TemperdCommand(const std::vector<std::string> &arguments)
{
    std::vector<std::string> argv{TEMPERD_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

// The history of servers started without --state-dir goes to a folder of this test run,
// never to the home folder of whoever runs the tests.
class StateHome {
public:
    // mkdtemp fills in the XXXXXX in place; if it fails the path stays empty and the destructor
    // removes nothing.
    StateHome()
    {
        char pattern[] = "/tmp/temperd-state-XXXXXX";
        if (mkdtemp(pattern))
            m_path = pattern;
    }
    ~StateHome()
    {
        if (!m_path.empty())
            std::filesystem::remove_all(m_path);
    }
    const std::string &Path() const { return m_path; }

private:
    std::string m_path;
};

const std::string &TestStateHome()
{
    // A function-local static, so the folder is made on the first call only and removed at program
    // exit, after every test has run.
    static const StateHome home;
    return home.Path();
}

class Temperd : public testsupport::ChildProcess {
public:
    explicit Temperd(const std::vector<std::string> &arguments)
        : ChildProcess(TemperdCommand(arguments), {{"XDG_STATE_HOME", TestStateHome()}})
    {
    }
};

std::uint16_t FreeUdpPort() { return FreeLoopbackPort(SOCK_DGRAM); }

class TemperdProcess : public TempDir {};

} // namespace

TEST_F(TemperdProcess, StartUpErrorsEndWithStatusTwoAndSayWhy)
{
    // The w1 path names a file never created in the test directory, and the json source is given
    // the directory itself, so these cases fail on reading the source.
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } cases[] = {
        {{}, "--source is required"},
        {{"--source", "sim", "--bogus"}, "unknown option '--bogus'"},
        {{"--source", "sim", "--port", "99999"}, "--port"},
        {{"--source", "value:" + PathOf("missing")},
         "cannot read source value:" + PathOf("missing") + ": No such file or directory"},
        {{"--source", "w1:" + m_dir.string() + "/28-000000000000/w1_slave"}, "cannot read source"},
        {{"--source", "json:" + m_dir.string()}, "is a directory"},
        {{"--source", "exec:/nonexistent/read-thermometer"}, "/nonexistent/read-thermometer is no executable program"},
    };
    for (const auto &c : cases) {
        Temperd temperd(c.arguments);
        EXPECT_EQ(temperd.WaitExit(5s), 2) << testing::PrintToString(c.arguments);
        const std::string errors = temperd.Errors();
        EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
        // rfind starting at position 0 can only match at the very start, so this checks the output
        // begins with the prefix.
        EXPECT_EQ(errors.rfind("temperd: ", 0), 0u) << errors;
    }
}

TEST_F(TemperdProcess, AnswersWithTheFilesReadingAndStopsOnTerm)
{
    const std::string value = Write("outdoor", "-7.4\n");
    const std::uint16_t port = FreeUdpPort();
    Temperd temperd(
        {"--listen", "127.0.0.1", "--port", std::to_string(port), "--source", "value:" + value, "--interval", "1"});
    UdpClient saver;
    std::optional<std::string> reply = saver.FirstReply(port);
    ASSERT_TRUE(reply) << "no reply from temperd";
    // The reply is checked by shape, 18 to 30 bytes with '.' at index 2 and spaces at 10 and 19,
    // as in "07.12.2012 09:24:00 -34.6".
    EXPECT_GE(reply->size(), 18u);
    EXPECT_LE(reply->size(), 30u);
    EXPECT_TRUE(reply->ends_with(" -7.4")) << *reply;
    EXPECT_EQ((*reply)[2], '.');
    EXPECT_EQ((*reply)[10], ' ');
    EXPECT_EQ((*reply)[19], ' ');

    // A broken file keeps the last good reading, and the log says so once.
    Write("outdoor", "broken\n");
    // With a 1 s interval, 2.5 s gives the server at least two reads of the broken file before the
    // next poll.
    std::this_thread::sleep_for(2500ms);
    ASSERT_TRUE(saver.Send(UdpClient::Request(), port));
    EXPECT_EQ(saver.Receive(2000), reply);

    temperd.Signal(SIGTERM);
    EXPECT_EQ(temperd.WaitExit(5s), 0);
    const std::string log = temperd.Errors();
    EXPECT_NE(log.find("listening on 127.0.0.1:" + std::to_string(port)), std::string::npos) << log;
    EXPECT_NE(log.find("not a number; answering with the last good reading"), std::string::npos) << log;
    // First and last match at the same position means the message was logged once, though several
    // reads failed.
    EXPECT_EQ(log.find("not a number"), log.rfind("not a number")) << "one line per change, not per read";
}

// The readings of the minute that had not been written yet go to the file on a stop.
TEST_F(TemperdProcess, KeepsTheLastMinutesReadingsWhenStopped)
{
    const std::string value = Write("outdoor", "12.5\n");
    const std::uint16_t port = FreeUdpPort();
    for (const int signal : {SIGTERM, SIGINT}) {
        // Both signals reuse one port and state folder, so the folder is wiped first; otherwise a
        // point from the SIGTERM run could satisfy the SIGINT check.
        std::filesystem::remove_all(PathOf("state"));
        Temperd temperd({"--listen", "127.0.0.1", "--port", std::to_string(port), "--source", "value:" + value,
                         "--interval", "1", "--state-dir", PathOf("state")});
        UdpClient saver;
        std::optional<std::string> reply = saver.FirstReply(port);
        ASSERT_TRUE(reply) << "no reply from temperd";
        temperd.Signal(signal);
        ASSERT_EQ(temperd.WaitExit(5s), 0) << temperd.Errors();
        // The history is reopened by the test after the child exits; the range ends a minute past
        // now so a point stamped in the current minute is included.
        temperd::HistoryStore history(PathOf("state"), 30, [](const std::string &) {});
        history.Flush(std::time(nullptr));
        const auto points = history.Points(0, std::time(nullptr) + 60);
        ASSERT_FALSE(points.empty()) << "signal " << signal << "\n" << temperd.Errors();
        EXPECT_EQ(points.back().celsius, 12.5);
        EXPECT_EQ(temperd.Errors().find("history:"), std::string::npos) << temperd.Errors();
    }
}

// What Linux users expect next to a manual page: both print and end with status 0, even
// beside other options, and start no server.
TEST_F(TemperdProcess, HelpAndVersionPrintAndExit)
{
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } cases[] = {
        {{"--help"}, "--mqtt-password-file FILE"},
        {{"--source", "sim", "--help"}, "Usage: temperd --source SOURCE"},
        {{"--version"}, "temperd "},
    };
    for (const auto &c : cases) {
        const std::string out = PathOf("out");
        std::string command = TEMPERD_BINARY;
        for (const std::string &argument : c.arguments)
            command += " " + argument;
        command += " > " + out;
        // The shell redirects only stdout to the file; std::system returns 0 only when the command
        // exited with status 0.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(out);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
}
