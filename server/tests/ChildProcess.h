#pragma once

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

// A program started for a test, with its standard error collected in a pipe; killed when
// the test is done with it.
class ChildProcess {
public:
    ChildProcess(const std::string &program, const std::vector<std::string> &arguments,
                 const std::vector<std::string> &extraEnvironment = {})
    {
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> all{program};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char *> argv;
        for (std::string &argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment(extraEnvironment);
        for (char **entry = environ; *entry != nullptr; ++entry)
            environment.emplace_back(*entry); // the first of two equal names wins
        std::vector<char *> envp;
        for (std::string &entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        errors_ = pipeEnds[0];
        ::fcntl(errors_, F_SETFL, O_NONBLOCK);
    }
    ~ChildProcess()
    {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (errors_ >= 0)
            ::close(errors_);
    }
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool Started() const { return pid_ > 0; }
    bool Running() { return pid_ > 0 && !exited_ && Wait(std::chrono::milliseconds(0)) == -1; }

    // The exit status (128 + signal when killed), or -1 if it has not ended in time.
    int Wait(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            int status = 0;
            if (!exited_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (exited_)
                return status_;
            if (std::chrono::steady_clock::now() >= deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void Signal(int signal) const { ::kill(pid_, signal); }

    // What it has written to standard error so far.
    std::string Errors()
    {
        char buffer[512];
        ssize_t got;
        while ((got = ::read(errors_, buffer, sizeof buffer)) > 0)
            errors_text_.append(buffer, static_cast<std::size_t>(got));
        return errors_text_;
    }

private:
    pid_t pid_ = -1;
    int errors_ = -1;
    bool exited_ = false;
    int status_ = -1;
    std::string errors_text_;
};
