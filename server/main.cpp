#include "ServerOptions.h"
#include "sources/SourceFactory.h"
#include "SourcePoller.h"
#include "udp/UdpResponder.h"
#include "history/HistoryStore.h"
#include "http/StatusServer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace {

void LogLine(const std::string &line)
{
    // One insertion per line, so lines from the poller thread never interleave with ours.
    std::cerr << ("temperd: " + line + "\n") << std::flush;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace temperd;
    const ParsedOptions parsed = ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.showHelp) {
        std::cout << UsageText();
        return 0;
    }
    if (parsed.showVersion) {
        std::cout << "temperd " << NIVALIS_VERSION << "\n";
        return 0;
    }
    if (!parsed.error.empty()) {
        LogLine(parsed.error);
        std::cerr << "Try 'temperd --help' for more information.\n";
        return 2;
    }
    const ServerOptions &options = parsed.options;
    const auto source = sourcefactory::Make(options);
    if (const std::string problem = source->CheckReadable(); !problem.empty()) {
        LogLine("cannot read source " + source->Describe() + ": " + problem);
        return 2;
    }

    // SIGINT and SIGTERM end the run. They are blocked before any thread starts, so no
    // thread is ever interrupted by them, and the main thread takes them with sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    ReadingStore store;
    HistoryStore history(options.stateDirectory.empty() ? DefaultStateDirectory() : options.stateDirectory,
                         options.keepDays, LogLine);
    store.SetOnPublish([&history](const Reading &reading) { history.Add(reading); });
    // Opened now, so that a folder or file that cannot be used is said at start-up.
    history.Flush(std::time(nullptr));
    UdpResponder responder(store, options.rate);
    if (const std::string problem = responder.Bind(options.listenAddress, options.port); !problem.empty()) {
        LogLine(problem);
        return 1;
    }
    LogLine("listening on " + options.listenAddress + ":" + std::to_string(responder.LocalPort()) + " (UDP), reading "
            + source->Describe() + " every " + std::to_string(options.interval.count()) + " s, "
            + (options.rate == 0 ? std::string("no rate limit")
                                 : "at most " + std::to_string(options.rate) + " replies a second per sender"));

    SourcePoller poller(*source, store, options.interval, LogLine);
    poller.Start();
    // A server that can no longer answer must end, not linger silently: the answering
    // thread says why and wakes the main thread with the same signal a stop sends.
    std::atomic<bool> answeringFailed{false};
    std::thread answering([&responder, &answeringFailed] {
        if (const std::string failure = responder.Run(); !failure.empty()) {
            LogLine(failure);
            answeringFailed.store(true);
            ::kill(::getpid(), SIGTERM);
        }
    });
    const StatusReport report(store, poller, responder, history, *source, options.keepDays);
    StatusServer page(report);
    if (!options.httpAddress.empty()) {
        if (const std::string problem = page.Start(options.httpAddress, options.httpPort); !problem.empty()) {
            LogLine(problem);
            responder.Stop();
            answering.join();
            poller.Stop();
            return 1;
        }
        LogLine("status page on http://" + options.httpAddress + ":" + std::to_string(page.LocalPort()) + "/");
    }
    // The main thread writes the history once a minute between waits for a stop, so the
    // disk is never touched by the threads that read the source or answer savers.
    for (;;) {
        const timespec minute{60, 0};
        if (sigtimedwait(&stopSignals, nullptr, &minute) >= 0)
            break;
        if (errno == EAGAIN)
            history.Flush(std::time(nullptr));
    }
    responder.Stop();
    answering.join();
    poller.Stop();
    // The readings of the last minute.
    history.Flush(std::time(nullptr));
    page.Stop();
    LogLine("stopped");
    return answeringFailed.load() ? 1 : 0;
}
