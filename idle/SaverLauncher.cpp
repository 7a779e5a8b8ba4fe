#include "SaverLauncher.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace idlewatch {

namespace {

// How long a saver asked to end may take before it is killed.
constexpr int kStopGraceMs = 3000;

int OpenPidDescriptor(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

} // namespace

SaverLauncher::SaverLauncher(std::vector<std::string> argv, std::ostream &log) : m_argv(std::move(argv)), m_log(log) {}

SaverLauncher::~SaverLauncher() { Stop(); }

bool SaverLauncher::Start()
{
    if (Running())
        return true;
    std::vector<char *> argv;
    for (std::string &argument : m_argv)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The watcher blocks its termination signals to read them from a descriptor; the
    // saver must get them as usual.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // glibc's posix_spawn reports a program that cannot be run as its own error.
    const bool byName = m_argv[0].find('/') == std::string::npos;
    const int error = byName ? posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ)
                             : posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        Failed("could not be started: " + std::string(std::strerror(error)));
        return false;
    }
    m_pid = pid;
    m_pidFd = OpenPidDescriptor(pid);
    if (m_pidFd < 0) {
        // Without a descriptor its end could not be seen: give up on this run.
        const int openError = errno;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        Failed("could not be watched: " + std::string(std::strerror(openError)));
        return false;
    }
    return true;
}

void SaverLauncher::Collect()
{
    if (!Running())
        return;
    int status = 0;
    pid_t done = 0;
    do
        done = waitpid(m_pid, &status, WNOHANG);
    while (done < 0 && errno == EINTR);
    if (done == 0)
        return; // still running
    close(m_pidFd);
    m_pidFd = -1;
    m_pid = -1;
    if (done > 0)
        Ended(status);
}

void SaverLauncher::Stop()
{
    if (!Running())
        return;
    kill(m_pid, SIGTERM);
    pollfd ended{m_pidFd, POLLIN, 0};
    if (poll(&ended, 1, kStopGraceMs) <= 0)
        kill(m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    close(m_pidFd);
    m_pidFd = -1;
    m_pid = -1;
}

void SaverLauncher::Ended(int status)
{
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        m_failing = false;
        return;
    }
    if (WIFSIGNALED(status))
        Failed("ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")");
    else
        Failed("ended with status " + std::to_string(WEXITSTATUS(status)));
}

void SaverLauncher::Failed(const std::string &what)
{
    if (m_failing)
        return;
    m_failing = true;
    m_log << "nivalis-idle: the saver " << m_argv[0] << " " << what
          << "; it is tried again at the next idle period, and further failures are not reported until it runs "
             "well"
          << std::endl;
}

} // namespace idlewatch
