#include "ExecSource.h"

#include "Reading.h"
#include "ReadingProtocol.h"
#include "TextInput.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace temperd {

namespace {

bool IsExecutableFile(const std::string &path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Where execvp would find the program, or empty.
std::string FindProgram(const std::string &name)
{
    if (name.find('/') != std::string::npos)
        return IsExecutableFile(name) ? name : std::string();
    const char *pathVariable = std::getenv("PATH");
    std::stringstream directories(pathVariable != nullptr ? pathVariable : "/usr/local/bin:/usr/bin:/bin");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        const std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
        if (IsExecutableFile(candidate))
            return candidate;
    }
    return {};
}

} // namespace

ExecSource::ExecSource(std::string command, std::chrono::milliseconds timeout)
    : m_command(std::move(command)), m_arguments(SplitArguments(m_command)), m_timeout(timeout),
      m_cancelFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

std::vector<std::string> ExecSource::SplitArguments(const std::string &command)
{
    std::vector<std::string> arguments;
    std::istringstream words(command);
    std::string word;
    while (words >> word)
        arguments.push_back(word);
    return arguments;
}

ExecSource::~ExecSource()
{
    if (m_cancelFd >= 0)
        ::close(m_cancelFd);
}

void ExecSource::Cancel()
{
    m_cancelled.store(true);
    const std::uint64_t one = 1;
    if (m_cancelFd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(m_cancelFd, &one, sizeof one);
    }
}

std::string ExecSource::CheckReadable() const
{
    if (m_arguments.empty())
        return "no command given";
    if (FindProgram(m_arguments.front()).empty())
        return m_arguments.front() + " is no executable program here";
    return {};
}

SourceResult ExecSource::Read(std::time_t now)
{
    if (m_arguments.empty())
        return {std::nullopt, "no command given"};
    if (m_cancelled.load())
        return {std::nullopt, "stopped"};
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return {std::nullopt, "pipe: " + textinput::ErrorText(errno)};

    // posix_spawn rather than fork: the server has more than one thread, and spawning is
    // the way to start a program from such a process without running anything of ours in
    // the child.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (std::string &argument : m_arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The command gets a process group of its own, so that a timeout ends whatever it
    // started too.
    // The server blocks its stop signals (it takes them with sigwait) and ignores SIGPIPE;
    // the command must not inherit either, or it would outlive a kill -TERM of its group
    // and miss the end of a pipe it writes to.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&defaultSignals, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
    pid_t child = 0;
    const int spawnError = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawnError != 0) {
        ::close(pipeEnds[0]);
        return {std::nullopt, textinput::ErrorText(spawnError)};
    }

    std::string output;
    std::string failure;
    const auto deadline = std::chrono::steady_clock::now() + m_timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            failure = "timed out after " + std::to_string(m_timeout.count()) + " ms";
            break;
        }
        pollfd watch[2] = {{pipeEnds[0], POLLIN, 0}, {m_cancelFd, POLLIN, 0}};
        const int ready = ::poll(watch, m_cancelFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (m_cancelled.load()) {
            failure = "stopped";
            break;
        }
        if (ready <= 0)
            continue; // the deadline check above ends the wait
        char buffer[1024];
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(got));
        if (output.size() > kMaxOutputBytes) {
            failure = "more than " + std::to_string(kMaxOutputBytes) + " bytes of output";
            break;
        }
    }
    ::close(pipeEnds[0]);
    // The output has ended, but the command may still be running: wait for it until the
    // same deadline, then kill its group.
    int status = 0;
    bool reaped = false;
    while (failure.empty() && !reaped) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) {
            reaped = true;
        } else if (m_cancelled.load()) {
            failure = "stopped";
        } else if (std::chrono::steady_clock::now() >= deadline) {
            failure = "timed out after " + std::to_string(m_timeout.count()) + " ms";
        } else {
            ::poll(nullptr, 0, 5);
        }
    }
    if (!failure.empty())
        ::kill(-child, SIGKILL);
    if (!reaped) {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }

    if (!failure.empty())
        return {std::nullopt, failure};
    if (WIFSIGNALED(status))
        return {std::nullopt, "killed by signal " + std::to_string(WTERMSIG(status))};
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return {std::nullopt, "exit status " + std::to_string(WEXITSTATUS(status))};
    const auto celsius = textinput::ParseNumber(output);
    if (!celsius)
        return {std::nullopt, "output is not a number"};
    if (!IsPlausibleCelsius(*celsius))
        return {std::nullopt, readingprotocol::FormatCelsius(*celsius) + " °C is out of range"};
    return {Reading{*celsius, now}, {}};
}

} // namespace temperd
