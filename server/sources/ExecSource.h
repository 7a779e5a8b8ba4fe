#pragma once

#include "Source.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace temperd {

// A command run at every interval whose standard output is one number in degrees
// Celsius. It runs without a shell: the text is split at blanks into the program and its
// arguments, so nothing in it is ever interpreted. Its input is /dev/null, its errors go
// to /dev/null (a failing command would otherwise write into the log every interval; the
// health line says why it failed), its output is read up to a small bound, and a command
// that outlives its timeout is killed.
class ExecSource : public Source {
public:
    ExecSource(std::string command, std::chrono::milliseconds timeout);
    ~ExecSource() override;
    ExecSource(const ExecSource &) = delete;
    ExecSource &operator=(const ExecSource &) = delete;

    std::string Describe() const override { return "exec:" + m_command; }
    std::string CheckReadable() const override;
    SourceResult Read(std::time_t now) override;
    // Kills a command that is running and refuses to start another.
    void Cancel() override;

    static std::vector<std::string> SplitArguments(const std::string &command);

    static constexpr std::size_t kMaxOutputBytes = 4096;

private:
    std::string m_command;
    std::vector<std::string> m_arguments;
    std::chrono::milliseconds m_timeout;
    std::atomic<bool> m_cancelled{false};
    int m_cancelFd = -1; // eventfd that wakes a read waiting for the command's output
};

} // namespace temperd
