#include "sources/ExecSource.h"
#include "TempDir.h"

#include <csignal>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace temperd;
using namespace std::chrono_literals;

TEST(ExecSource, SplitsAtBlanksOnly)
{
    EXPECT_EQ(ExecSource::SplitArguments("  read-temp  --bus 1\t'a b' $(id) "),
              (std::vector<std::string>{"read-temp", "--bus", "1", "'a", "b'", "$(id)"}));
}

TEST(ExecSource, OutputIsTheReading)
{
    ExecSource source("echo -17.25", 5s);
    EXPECT_EQ(source.CheckReadable(), "");
    const SourceResult result = source.Read(1700000000);
    ASSERT_TRUE(result.reading) << result.error;
    EXPECT_DOUBLE_EQ(result.reading->celsius, -17.25);
    EXPECT_EQ(result.reading->measuredAt, 1700000000);
}

TEST(ExecSource, FailedRuns)
{
    const struct {
        const char *command;
        const char *why;
    } cases[] = {
        {"false", "exit status 1"},
        {"echo warm", "not a number"},
        {"echo 21.5;", "not a number"}, // no shell: the semicolon is printed, not obeyed
        {"echo $(echo 3)", "not a number"},
        {"echo 900", "900.0 °C is out of range"},
        {"echo -1e22", "-1e+22 °C is out of range"},
        {"sleep 60", "timed out"},
        {"yes 1", "bytes of output"},
#ifdef NIVALIS_UNDER_QEMU_USER
        // qemu-user runs posix_spawn's vfork as a plain fork, so a program that cannot be
        // started shows as the child's status 127, not as the spawn's error.
        {"/nonexistent/thermometer", "exit status 127"},
#else
        {"/nonexistent/thermometer", "No such file"},
#endif
    };
    // The limit leaves a loaded machine (or an emulated one) time to start a short
    // command; the stall bound is well below the hung command's minute.
    for (const auto &c : cases) {
        ExecSource source(c.command, 2s);
        const auto started = std::chrono::steady_clock::now();
        const SourceResult result = source.Read(0);
        EXPECT_FALSE(result.reading) << c.command;
        EXPECT_NE(result.error.find(c.why), std::string::npos) << c.command << ": " << result.error;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 15s) << c.command << " must not stall the poller";
    }
}

TEST(ExecSource, CommandThatClosesItsOutputAndHangsIsKilled)
{
    // The command closes its output at once but lives on: the wait for its exit is bounded
    // too. (The test needs a shell to close the output; ${IFS} keeps the script one word.)
    ExecSource source("sh -c exec>&-;sleep${IFS}10", 300ms);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(source.Read(0).reading);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST(ExecSource, UnknownProgramIsCaughtAtStart)
{
    EXPECT_NE(ExecSource("/nonexistent/thermometer", 1s).CheckReadable(), "");
    EXPECT_NE(ExecSource("no-such-program-for-temperd", 1s).CheckReadable(), "");
    EXPECT_NE(ExecSource("   ", 1s).CheckReadable(), "");
}

using ExecSourceSignals = TempDir;

TEST_F(ExecSourceSignals, CommandStartsWithTheStopSignalsOpenAndSigpipeAtItsDefault)
{
    // temperd blocks SIGTERM/SIGINT and ignores SIGPIPE; do the same on this thread.
    // The script answers 21.5 only when none of SIGINT, SIGTERM, SIGPIPE is blocked or
    // ignored in it, else 99, which is out of range and fails the read.
    const std::string script = Write(
        "signals.sh", "#!/bin/sh\n"
                      "blocked=$(sed -n 's/^SigBlk:[[:space:]]*//p' /proc/$$/status)\n"
                      "ignored=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)\n"
                      "if [ $(( (0x$blocked | 0x$ignored) & 0x5002 )) -eq 0 ]; then echo 21.5; else echo 99; fi\n");
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    sigset_t stopSignals, before;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stopSignals, &before), 0);
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);

    const SourceResult result = ExecSource(script, 5s).Read(0);

    std::signal(SIGPIPE, oldPipe);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(result.reading) << result.error;
    EXPECT_DOUBLE_EQ(result.reading->celsius, 21.5);
}
