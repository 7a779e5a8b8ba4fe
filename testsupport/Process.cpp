/*
 * Starts and stops test helper processes with fork and exec. ChildProcess sends the child's
 * standard error to a memfd or a named file and reaps the child by polling waitpid.
 * ReportingDaemon puts a pipe's write end on the command line and reads one line back as its
 * report; VirtualDisplay runs Xvfb this way. Each forked child asks to be killed when its parent
 * dies. RunCommand reads a shell command's output through popen.
 */
#include "Process.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace testsupport {

namespace {

// Keeps each inherited entry whose name the overrides do not mention, then appends the overrides
// that have a value. So {"LANG": "C"} replaces LANG, and {"HOME": ""} drops HOME.
std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string> &overrides)
{
    std::vector<std::string> result;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string key = entry.substr(0, entry.find('='));
        if (!overrides.count(key))
            result.push_back(entry);
    }
    for (const auto &[key, value] : overrides) {
        if (!value.empty())
            result.push_back(key + "=" + value);
    }
    return result;
}

// In a freshly forked child: dies with the test, also when the test itself is killed
// (a timeout, a crash), so no program or daemon it started outlives it. The parent may
// have gone already before the request took effect.
void DieWithParent(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent had already exited before prctl, the child has been reparented and getppid
    // differs, so the child exits here.
    if (getppid() != parent)
        _exit(127);
}

// The pointers point into strings, so strings must outlive them and must not change. The trailing
// nullptr ends the array, as execve expects.
std::vector<char *> Pointers(std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    for (std::string &s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
                           const std::string &stderrFile)
    : m_program(argv.empty() ? std::string() : argv.front()), m_echo(stderrFile.empty())
{
    // A file, not a pipe: a program that writes much while nobody reads must not stall.
    m_errors = stderrFile.empty() ? memfd_create("stderr", MFD_CLOEXEC)
                                  : open(stderrFile.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (argv.empty() || m_errors < 0)
        return;
    // The strings and pointer arrays are built before fork, so the child makes only exec-safe
    // calls.
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = MergedEnvironment(env);
    std::vector<char *> argp = Pointers(args);
    std::vector<char *> envp = Pointers(environment);
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        DieWithParent(parent);
        const int input = open("/dev/null", O_RDONLY);
        // Standard input comes from /dev/null and standard error goes to m_errors, while standard
        // output stays inherited. dup2 clears close-on-exec on descriptor 2, so the program keeps
        // it.
        if (input < 0 || dup2(input, 0) < 0 || dup2(m_errors, 2) < 0)
            _exit(127);
        // If descriptor 0 was free, open returns 0; only a descriptor above 2 is closed, so the
        // standard descriptors just set stay open.
        if (input > 2)
            close(input);
        // execve does not search PATH, so argv[0] must be a path. Exit status 127 reports any
        // failure before exec.
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    // The child is killed and reaped, so it leaves no zombie.
    if (m_pid > 0 && Running()) {
        kill(m_pid, SIGKILL);
        WaitExit(std::chrono::seconds(5));
    }
    if (m_echo) {
        const std::string errors = Errors();
        if (!errors.empty())
            std::fprintf(stderr, "--- standard error of %s ---\n%s\n", m_program.c_str(), errors.c_str());
    }
    if (m_errors >= 0)
        close(m_errors);
}

bool ChildProcess::Running() { return !WaitExit(std::chrono::milliseconds(0)).has_value(); }

void ChildProcess::Signal(int number)
{
    // Once the child is reaped, its pid may be reused, so no signal is sent after m_status is set.
    if (m_pid > 0 && !m_status)
        kill(m_pid, number);
}

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_status && m_pid > 0) {
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            // For example, exit(3) gives 3, and death by SIGKILL (9) gives 137.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        // Checks every 20 ms. A zero timeout makes one check, which is what Running uses.
        usleep(20000);
    }
    return m_status;
}

std::string ChildProcess::Errors() const
{
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    // pread leaves the file offset alone, so the child's writes still go to the end.
    for (off_t at = 0; m_errors >= 0 && (got = pread(m_errors, buffer, sizeof buffer, at)) > 0; at += got)
        text.append(buffer, static_cast<size_t>(got));
    return text;
}

ReportingDaemon::ReportingDaemon(std::vector<std::string> arguments, bool quiet)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // Everything the child needs is built before the fork: only exec-safe calls after it.
    const std::string fd = std::to_string(fds[1]);
    // Replaces every "{fd}" with the write end's number, which stays open across exec so the
    // daemon can write to it.
    for (std::string &argument : arguments)
        for (size_t at = argument.find("{fd}"); at != std::string::npos; at = argument.find("{fd}"))
            argument.replace(at, 4, fd);
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        DieWithParent(parent);
        close(fds[0]);
        if (quiet) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // Closing the parent's copy lets read see end of file once the daemon closes or dies.
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    // Reads one byte at a time until a newline or end of file, or until one wait of ten seconds
    // passes with nothing to read.
    while (poll(&p, 1, 10000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        m_report += c;
    }
    close(fds[0]);
}

ReportingDaemon::~ReportingDaemon()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // Waits without a limit for the daemon to exit after SIGTERM.
        waitpid(m_pid, nullptr, 0);
    }
}

// -noreset: by default the server resets when its last client leaves, and a client that
// connects during the reset is turned away.
VirtualDisplay::VirtualDisplay()
    : m_server({"Xvfb", "-displayfd", "{fd}", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-nolisten", "local",
                "-noreset"},
               true)
{
    // Xvfb reports its display number; for example, "99" becomes ":99".
    if (!m_server.Report().empty())
        m_name = ":" + m_server.Report();
}

// Reads until end of file; the command's exit status is discarded.
std::string RunCommand(const std::string &command)
{
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

} // namespace testsupport
