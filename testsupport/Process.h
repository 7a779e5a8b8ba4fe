#pragma once

// Programs that tests start and stop: the program under test, and helper servers (an X
// server, a bus) that tell where they can be reached. POSIX only. Every child dies with
// the test, also when the test itself is killed, so none outlives it.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

// A program started by a test, with the test's environment plus overrides (an empty
// value removes the variable) and nothing on its standard input. What it writes to
// standard error is kept, in stderrFile when one is named, and Errors() gives it back;
// without a file it goes on to the test's own standard error when the object goes, where
// ctest shows it for a failed test. Killed when the object goes if it still runs.
class ChildProcess {
public:
    // argv[0] is the program's path.
    explicit ChildProcess(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env = {},
                          const std::string &stderrFile = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool Started() const { return m_pid > 0; }
    bool Running();
    void Signal(int number);
    // The exit status (128 + signal for a killed process), or nothing on timeout.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    // What it has written to standard error so far.
    std::string Errors() const;

private:
    std::string m_program;
    bool m_echo = false;
    pid_t m_pid = -1;
    int m_errors = -1;
    std::optional<int> m_status;
};

// A helper server that a test starts and that tells, on a descriptor named on its
// command line, where it can be reached (Xvfb's display number, dbus-daemon's address).
// Stopped when the object goes.
class ReportingDaemon {
public:
    // Every "{fd}" in the arguments stands for that descriptor's number. quiet sends the
    // program's own output and errors to /dev/null.
    ReportingDaemon(std::vector<std::string> arguments, bool quiet);
    ~ReportingDaemon();
    ReportingDaemon(const ReportingDaemon &) = delete;
    ReportingDaemon &operator=(const ReportingDaemon &) = delete;

    // The first line it wrote there; empty when it did not come up within ten seconds.
    const std::string &Report() const { return m_report; }

private:
    pid_t m_pid = -1;
    std::string m_report;
};

// A private Xvfb of 1920x1080 that the test owns.
class VirtualDisplay {
public:
    VirtualDisplay();
    bool Ok() const { return !m_name.empty(); }
    const std::string &Name() const { return m_name; } // ":N"

private:
    ReportingDaemon m_server;
    std::string m_name;
};

// Runs a command line through /bin/sh and returns its standard output.
std::string RunCommand(const std::string &command);

} // namespace testsupport
