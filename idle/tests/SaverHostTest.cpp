/*
 * Tests RunningSaverHost against a folder laid out like /proc: FakeProc writes one numbered folder
 * per process holding its cmdline. Each case expects the host's name or an empty string. The cases
 * expect a match on the program's own name, with or without a path, and none on helpers with
 * longer names, on a name that appears only as an argument, or on an empty command line. Other
 * users' processes and a missing root give no host.
 */
#include "SaverHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A /proc of its own: one folder per process with its command line (arguments ended by
// NUL bytes), all owned by the test's user.
class FakeProc {
public:
    FakeProc() : m_root(fs::temp_directory_path() / ("saverhost-" + std::to_string(getpid())))
    {
        fs::remove_all(m_root);
        fs::create_directories(m_root / "self");
    }
    ~FakeProc() { fs::remove_all(m_root); }
    void Add(const std::string &pid, const std::vector<std::string> &argv)
    {
        fs::create_directories(m_root / pid);
        // Binary mode writes the bytes unchanged, and each argument ends in a NUL as in a real
        // cmdline file. An empty argv leaves the file empty.
        std::ofstream cmdline(m_root / pid / "cmdline", std::ios::binary);
        for (const std::string &argument : argv)
            cmdline << argument << '\0';
    }
    std::string Root() const { return m_root.string(); }

private:
    fs::path m_root;
};

struct HostCase {
    const char *name;
    std::vector<std::vector<std::string>> processes;
    const char *expected;
};

TEST(SaverHost, FindsARunningHostByItsProgramName)
{
    const HostCase cases[] = {
        {"none", {{"/usr/bin/sway"}, {"bash"}, {"/usr/bin/nivalis", "/s"}}, ""},
        {"xscreensaver by path", {{"bash"}, {"/usr/bin/xscreensaver", "-no-splash"}}, "xscreensaver"},
        {"mate's name past comm's 15 characters", {{"/usr/bin/mate-screensaver"}}, "mate-screensaver"},
        {"xfce's", {{"xfce4-screensaver"}}, "xfce4-screensaver"},
        // Its settings and helper programs are no host.
        {"xscreensaver's helpers", {{"xscreensaver-settings"}, {"/usr/bin/xscreensaver-systemd"}}, ""},
        {"a name only in an argument", {{"vim", "xscreensaver"}}, ""},
        {"a kernel thread's empty command line", {{}}, ""},
    };
    for (const HostCase &c : cases) {
        FakeProc proc;
        // Numbering from 100 gives each process of a case its own folder.
        int pid = 100;
        for (const auto &argv : c.processes)
            proc.Add(std::to_string(pid++), argv);
        EXPECT_EQ(idlewatch::RunningSaverHost(proc.Root(), getuid()), c.expected) << c.name;
    }
}

TEST(SaverHost, IgnoresOtherUsersHosts)
{
    FakeProc proc;
    proc.Add("200", {"/usr/bin/xscreensaver"});
    EXPECT_EQ(idlewatch::RunningSaverHost(proc.Root(), getuid()), "xscreensaver");
    // Every folder belongs to the test's user, so getuid() + 1 owns none of them.
    EXPECT_EQ(idlewatch::RunningSaverHost(proc.Root(), getuid() + 1), "");
}

TEST(SaverHost, AMissingProcFolderIsNoHost)
{
    EXPECT_EQ(idlewatch::RunningSaverHost("/nonexistent-proc-folder", getuid()), "");
}

} // namespace
