// nivalis-idle as a desktop session runs it: on a headless sway (org_kde_kwin_idle) with
// wtype's keyboard for the user's input, and on Xvfb with xdotool's. A stand-in saver
// records each start; where this build has the real nivalis beside nivalis-idle, that
// one is run too and ended by a key.
//
// sway refuses to run as root, so sway, the watcher and the saver run as nobody.
#include "OtherUser.h"
#include "Process.h"
#include "Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <signal.h>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::RunCommand;
using testsupport::WaitUntil;

namespace {

namespace fs = std::filesystem;

// command -v exits with status 0 only when the program is found; its output is discarded, so only
// the status decides.
bool Installed(const std::string &program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A file that cannot be opened reads as empty text; the record checks and Alive rely on that for a
// record not yet written and a process whose /proc entry is gone.
std::string ReadFile(const fs::path &path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A folder nobody owns, for sway's sockets, the home and the stand-in's record.
class OwnedFolder {
public:
    // The pid in the name keeps parallel runs apart, and remove_all clears what a run with the
    // same pid left. The folder is made owner-only and then handed to the other user's ids, so the
    // processes started as that user can create their sockets and files in it.
    OwnedFolder() : m_path(fs::temp_directory_path() / ("idle-session-" + std::to_string(getpid())))
    {
        fs::remove_all(m_path);
        fs::create_directories(m_path);
        fs::permissions(m_path, fs::perms::owner_all);
        RunCommand("chown " + std::to_string(testsupport::kOtherUserId) + ":"
                   + std::to_string(testsupport::kOtherGroupId) + " " + m_path.string());
    }
    ~OwnedFolder() { fs::remove_all(m_path); }
    const fs::path &Path() const { return m_path; }

private:
    fs::path m_path;
};

std::vector<std::string> AsOtherUser(const std::vector<std::string> &argv)
{
    // setpriv's path is resolved by the shell, and tr strips the trailing newline so the path can
    // serve as argv[0]. The new uid and gid and the cleared groups drop the test's root identity
    // before argv runs.
    std::vector<std::string> command{RunCommand("command -v setpriv | tr -d '\\n'"),
                                     "--reuid=" + std::to_string(testsupport::kOtherUserId),
                                     "--regid=" + std::to_string(testsupport::kOtherGroupId), "--clear-groups", "--"};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

// A headless sway of one 1280x720 output, its Wayland socket and IPC in the folder.
class HeadlessSway {
public:
    explicit HeadlessSway(const fs::path &folder) : m_folder(folder)
    {
        // Each needed tool is checked first, so a missing one becomes a reason to skip rather than
        // a failure.
        for (const char *program : {"sway", "swaymsg", "wtype", "setpriv"}) {
            if (!Installed(program)) {
                m_why = std::string(program) + " is not installed (scripts/deps.sh)";
                return;
            }
        }
        if (std::string why = testsupport::WhyNoOtherUser(); !why.empty()) {
            m_why = "sway refuses to run as root and " + why;
            return;
        }
        const fs::path config = folder / "sway.conf";
        // Only one headless output, and no X server beside sway, so nivalis-idle can only take the
        // Wayland path.
        std::ofstream(config) << "output HEADLESS-1 resolution 1280x720 position 0 0\nxwayland disable\n";
        // WAYLAND_DISPLAY and DISPLAY are emptied so sway does not attach to the test's own
        // session; the wlroots variables let it run with no GPU and no input devices.
        m_sway = std::make_unique<ChildProcess>(AsOtherUser({"sway", "-c", config.string()}),
                                                std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", folder.string()},
                                                                                   {"HOME", folder.string()},
                                                                                   {"WLR_BACKENDS", "headless"},
                                                                                   {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                                                                   {"WLR_RENDERER", "pixman"},
                                                                                   {"WAYLAND_DISPLAY", ""},
                                                                                   {"DISPLAY", ""}},
                                                (folder / "sway.log").string());
        // Sway is ready when both its sockets exist in the folder. After 10 s without them, m_why
        // holds sway's errors and SetUp skips the test.
        if (!WaitUntil([&] { return FindSockets(); }, 10s))
            m_why = "sway did not start: " + m_sway->Errors();
    }
    const std::string &Unavailable() const { return m_why; }
    std::map<std::string, std::string> Environment() const
    {
        // DISPLAY is emptied so the watcher and its saver see only this Wayland session.
        return {{"XDG_RUNTIME_DIR", m_folder.string()},
                {"WAYLAND_DISPLAY", m_socket},
                {"XDG_SESSION_TYPE", "wayland"},
                {"DISPLAY", ""},
                {"QT_QPA_PLATFORM", ""},
                {"HOME", m_folder.string()},
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_folder.string() + "/no-bus"}};
    }
    // A key of wtype's keyboard: the user's input.
    void Type() const
    {
        // A key typed through wtype reaches the compositor as user input and so restarts its idle
        // time.
        RunCommand("XDG_RUNTIME_DIR=" + m_folder.string() + " WAYLAND_DISPLAY=" + m_socket
                   + " wtype -s 200 a >/dev/null 2>&1");
    }
    // How many full-screen views of the app id are on screen.
    int FullScreen(const std::string &appId) const
    {
        // The JSON from swaymsg is scanned line by line rather than parsed. An app_id line decides
        // whether the lines after it belong to a matching view, and a fullscreen_mode 1 line while
        // matching counts once and clears the match. For example, "app_id": "nivalis" followed by
        // "fullscreen_mode": 1 gives 1.
        std::istringstream tree(RunCommand("SWAYSOCK=" + m_ipc + " swaymsg -t get_tree 2>&1"));
        int count = 0;
        bool match = false;
        for (std::string line; std::getline(tree, line);) {
            if (line.find("\"app_id\":") != std::string::npos)
                match = line.find("\"" + appId + "\"") != std::string::npos;
            if (match && line.find("\"fullscreen_mode\": 1") != std::string::npos) {
                ++count;
                match = false;
            }
        }
        return count;
    }

private:
    // Lock files are skipped because a file such as wayland-1.lock sits beside the wayland-1
    // socket. The result is true only once both names are known.
    bool FindSockets()
    {
        for (const auto &entry : fs::directory_iterator(m_folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos)
                m_socket = name;
            if (name.rfind("sway-ipc.", 0) == 0)
                m_ipc = entry.path().string();
        }
        return !m_socket.empty() && !m_ipc.empty();
    }

    fs::path m_folder;
    std::string m_why;
    std::string m_socket;
    std::string m_ipc;
    std::unique_ptr<ChildProcess> m_sway;
};

// The stand-in's record: one line per start, "start PID /s".
struct StandInRecord {
    fs::path path;
    // Each line is read as three words; a wrong argument fails the calling test through EXPECT_EQ.
    // Lines are in start order, so back() is the latest saver.
    std::vector<pid_t> Starts() const
    {
        std::vector<pid_t> pids;
        std::istringstream lines(ReadFile(path));
        for (std::string word, pid, argument; lines >> word >> pid >> argument;) {
            EXPECT_EQ(argument, "/s");
            pids.push_back(static_cast<pid_t>(std::stol(pid)));
        }
        return pids;
    }
};

// In /proc/PID/stat the state letter comes two characters after the ')' that closes the command
// name. rfind is used because the name itself may contain ')'. A missing file gives no ')' and
// counts as dead.
bool Alive(pid_t pid)
{
    // A collected process is gone; a zombie ("Z") is one its parent has yet to collect.
    const std::string state = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = state.rfind(')');
    return close != std::string::npos && close + 2 < state.size() && state[close + 2] != 'Z';
}

class IdleOnSway : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp also skips the test body.
    void SetUp() override
    {
        m_sway = std::make_unique<HeadlessSway>(m_folder.Path());
        if (!m_sway->Unavailable().empty())
            GTEST_SKIP() << m_sway->Unavailable();
        m_record.path = m_folder.Path() / "starts";
    }
    std::unique_ptr<ChildProcess> Watch(const std::vector<std::string> &arguments)
    {
        std::vector<std::string> argv{NIVALIS_IDLE_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        auto environment = m_sway->Environment();
        // STAND_IN_LOG names the file in which the saver from STAND_IN_SAVER records each start.
        environment["STAND_IN_LOG"] = m_record.path.string();
        return std::make_unique<ChildProcess>(AsOtherUser(argv), environment);
    }
    // Ends the watcher as systemd does; its saver must go with it.
    void StopWatching(ChildProcess &watcher)
    {
        // SIGTERM must end the watcher with status 0, and after that no saver it started may still
        // be alive.
        watcher.Signal(SIGTERM);
        EXPECT_EQ(watcher.WaitExit(8s), std::optional<int>(0)) << watcher.Errors();
        for (pid_t pid : m_record.Starts())
            EXPECT_FALSE(Alive(pid)) << "the saver " << pid << " outlived its watcher";
    }

    OwnedFolder m_folder;
    std::unique_ptr<HeadlessSway> m_sway;
    StandInRecord m_record;
};

TEST_F(IdleOnSway, StartsTheSaverAfterTheIdleTimeAndAgainAfterItWasKilled)
{
    auto watcher = Watch({"--after", "2s", "--saver", STAND_IN_SAVER});
    // The first start comes after a 2 s idle time, so 10 s leaves ample margin.
    ASSERT_TRUE(WaitUntil([&] { return m_record.Starts().size() == 1; }, 10s)) << watcher->Errors();
    // One saver at a time: none more while it runs and the user stays idle.
    std::this_thread::sleep_for(3s);
    ASSERT_EQ(m_record.Starts().size(), 1u);

    // Killed from outside: the next idle period, counted from its end, starts another,
    // and the failure is reported once however often it comes.
    for (size_t run = 1; run <= 2; ++run) {
        const pid_t saver = m_record.Starts().back();
        const auto killed = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(saver, SIGKILL), 0);
        ASSERT_TRUE(WaitUntil([&] { return m_record.Starts().size() == run + 1; }, 10s)) << watcher->Errors();
        // 1500 ms rather than 2 s leaves 0.5 s of slack for timing between the kill and this
        // check.
        EXPECT_GE(std::chrono::steady_clock::now() - killed, 1500ms) << "not a whole idle period after the kill";
    }
    const std::string errors = watcher->Errors();
    EXPECT_NE(errors.find("ended by signal 9"), std::string::npos) << errors;
    // The first and last positions of the text are equal only when it occurs exactly once.
    EXPECT_EQ(errors.find("ended by signal 9"), errors.rfind("ended by signal 9")) << errors;
    EXPECT_TRUE(watcher->Running());
    StopWatching(*watcher);
}

TEST_F(IdleOnSway, InputKeepsTheSaverAway)
{
    // A key every 800 ms, well inside the 3 s idle time, is kept up for 7 s, more than two idle
    // periods.
    auto watcher = Watch({"--after", "3s", "--saver", STAND_IN_SAVER});
    const auto until = std::chrono::steady_clock::now() + 7s;
    while (std::chrono::steady_clock::now() < until) {
        m_sway->Type();
        std::this_thread::sleep_for(800ms);
    }
    EXPECT_TRUE(m_record.Starts().empty()) << "the saver started while the user typed";
    // Once typing stops, one idle period must bring exactly one start.
    EXPECT_TRUE(WaitUntil([&] { return m_record.Starts().size() == 1; }, 10s)) << watcher->Errors();
    StopWatching(*watcher);
}

TEST_F(IdleOnSway, ASaverThatCannotStartIsReportedOnceAndTriedAgain)
{
    // With a 1 s idle time, 4.5 s gives several periods and so several failed starts, yet the
    // error must be printed once and the watcher must stay up.
    auto watcher = Watch({"--after", "1s", "--saver", (m_folder.Path() / "no-such-saver").string()});
    std::this_thread::sleep_for(4500ms);
    ASSERT_TRUE(watcher->Running()) << "the watcher died of its saver: " << watcher->Errors();
    const std::string errors = watcher->Errors();
    EXPECT_NE(errors.find("could not be started: No such file or directory"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("could not be started"), errors.rfind("could not be started")) << errors;
    StopWatching(*watcher);
}

// The real saver, found beside nivalis-idle as an installation finds it: up full screen
// after the idle time, ended by a key, and up again at the next idle period.
TEST_F(IdleOnSway, RealSaverComesUpEndsOnAKeyAndComesBack)
{
    const fs::path nivalis = fs::path(NIVALIS_IDLE_PATH).parent_path() / "nivalis";
    if (!fs::exists(nivalis))
        GTEST_SKIP() << "this build has no nivalis beside nivalis-idle";
    // No --saver is given, so the watcher must find nivalis beside itself on its own.
    auto watcher = Watch({"--after", "2s"});
    ASSERT_TRUE(WaitUntil([&] { return m_sway->FullScreen("nivalis") == 1; }, 15s)) << watcher->Errors();
    std::this_thread::sleep_for(1500ms);
    m_sway->Type();
    ASSERT_TRUE(WaitUntil([&] { return m_sway->FullScreen("nivalis") == 0; }, 5s)) << "the key did not end it";
    ASSERT_TRUE(WaitUntil([&] { return m_sway->FullScreen("nivalis") == 1; }, 15s))
        << "not started again: " << watcher->Errors();
    // The watcher's retry message must not appear, since this saver was ended by a key.
    EXPECT_EQ(watcher->Errors().find("tried again at the next idle period"), std::string::npos) << watcher->Errors();
    watcher->Signal(SIGTERM);
    EXPECT_EQ(watcher->WaitExit(8s), std::optional<int>(0));
    // The saver's full-screen view must go once the watcher has ended.
    EXPECT_TRUE(WaitUntil([&] { return m_sway->FullScreen("nivalis") == 0; }, 5s)) << "the saver outlived its watcher";
}

// On X11 without a saver host: the screen-saver extension's idle time, reset by xdotool.
TEST(IdleOnX11, StartsAfterTheIdleTimeAndInputPutsItOff)
{
    if (!Installed("xdotool"))
        GTEST_SKIP() << "xdotool is not installed (scripts/deps.sh)";
    testsupport::VirtualDisplay display;
    ASSERT_TRUE(display.Ok());
    const fs::path record = fs::temp_directory_path() / ("idle-x11-" + std::to_string(getpid()));
    // Clears a record left by an earlier run with the same pid.
    fs::remove(record);
    // WAYLAND_DISPLAY is emptied so the watcher takes the X server path.
    ChildProcess watcher({NIVALIS_IDLE_PATH, "--after", "3s", "--saver", STAND_IN_SAVER},
                         {{"DISPLAY", display.Name()}, {"WAYLAND_DISPLAY", ""}, {"STAND_IN_LOG", record.string()}});
    const std::string move = "DISPLAY=" + display.Name() + " xdotool mousemove_relative -- ";
    const auto until = std::chrono::steady_clock::now() + 6s;
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        // The pointer moves one step and back by turns, so it stays in place on the screen; 700 ms
        // is well inside the 3 s idle time.
        RunCommand(move + (i % 2 ? "1 1" : "-1 -1"));
        std::this_thread::sleep_for(700ms);
    }
    EXPECT_EQ(ReadFile(record), "") << "the saver started while the user moved the pointer";
    EXPECT_TRUE(WaitUntil([&] { return !ReadFile(record).empty(); }, 8s)) << watcher.Errors();
    watcher.Signal(SIGTERM);
    EXPECT_EQ(watcher.WaitExit(8s), std::optional<int>(0)) << watcher.Errors();
    fs::remove(record);
}

struct CommandLineCase {
    std::vector<std::string> arguments;
    int status;
    const char *output;
};

TEST(IdleCommandLine, AnswersHelpVersionAndRefusesBadInput)
{
    // Statuses 0 and 2 are those main returns for help or version and for usage errors.
    const CommandLineCase cases[] = {
        {{"--help"}, 0, "--after DURATION"},
        {{"--version"}, 0, "nivalis-idle 1"},
        {{"--after", "5x"}, 2, "unknown unit"},
        {{"--after=0"}, 2, "no time"},
        {{"--after"}, 2, "--after needs a value"},
        {{"--saver="}, 2, "--saver needs a program"},
        {{"--later"}, 2, "unknown argument \"--later\""},
        {{"--help=1"}, 2, "unknown argument"},
    };
    for (const CommandLineCase &c : cases) {
        std::vector<std::string> argv{NIVALIS_IDLE_PATH};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string command;
        for (const std::string &argument : argv)
            command += "'" + argument + "' ";
        // 2>&1 lets usage errors, printed on stderr, be matched. The echo turns the exit status
        // into text that can be searched for.
        const std::string output = RunCommand(command + "2>&1; echo \"status $?\"");
        EXPECT_NE(output.find(c.output), std::string::npos) << command << ": " << output;
        EXPECT_NE(output.find("status " + std::to_string(c.status)), std::string::npos) << command << ": " << output;
    }
}

} // namespace
