// CPU time and peak memory of a minute of full-screen running, polling a fake reading
// server every 5 s, against an empty full-screen Qt window; and the time from exec to
// the first frame that shows the figure. Runs inside the loopback-only namespace:
//   bench/run.sh bench_saver_fullscreen [-- --seconds=N]
#include "FakeReadingServer.h"
#include "IniSettingsStore.h"
#include "SettingsKeys.h"
#include "Process.h"
#include "ReadingProtocol.h"
#include "mPublic.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, copied and filtered by Run before it is handed to the child.
extern char **environ;

namespace {

using testsupport::FakeReadingServer;
using testsupport::VirtualDisplay;
using Clock = std::chrono::steady_clock;

// Length of each measured run in seconds; --seconds=N sets it, never below 10.
int g_seconds = 60;
VirtualDisplay *g_display = nullptr;
QTemporaryDir *g_config = nullptr;
// Opened in main and used by Run to read the screen back.
Display *g_x = nullptr; // the benchmark's own look at the screen

// firstFrameMs stays -1 when no frame was waited for or none appeared within 20 s.
struct Figures {
    double cpuTotalPercent = 0;
    double cpuSteadyPercent = 0;
    double peakMiB = 0;
    double firstFrameMs = -1;
};
// Kept so the saver runs can report their difference from the empty window; EmptyWindow is
// registered first, so it fills this before the saver runs read it.
Figures g_empty;

// utime + stime of a running process, in seconds.
double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may contain blanks or parentheses, so fields are counted
    // from the last ')': the text after ") " begins with field 3.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    // Fields 14 and 15 are utime and stime in clock ticks; for example 300 + 200 ticks at 100
    // ticks per second give 5 s.
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// True once the root window shows pixels of the label's green.
bool GreenOnScreen(Display *x)
{
    const int width = DisplayWidth(x, DefaultScreen(x));
    const int height = DisplayHeight(x, DefaultScreen(x));
    XImage *image = XGetImage(x, DefaultRootWindow(x), 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool found = false;
    // Every fourth pixel of every fourth row is tested, one pixel in sixteen; the first exact
    // match ends both loops.
    for (int y = 0; y < height && !found; y += 4) {
        for (int px = 0; px < width; px += 4) {
            if (XGetPixel(image, px, y) == 0x00FF00) {
                found = true;
                break;
            }
        }
    }
    XDestroyImage(image);
    return found;
}

Figures Run(const std::string &program, const std::vector<std::string> &arguments, bool waitForFigure)
{
    // Drops the display, home, XDG, bus and screensaver-window variables, so the child sees only
    // the Xvfb display and the scratch folder.
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("XDG_", 0) != 0 && entry.rfind("HOME=", 0) != 0
            && entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0 && entry.rfind("XSCREENSAVER_WINDOW=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("DISPLAY=" + g_display->Name());
    env.push_back("HOME=" + g_config->path().toStdString());
    env.push_back("XDG_RUNTIME_DIR=" + g_config->path().toStdString());
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + g_config->filePath("no-bus").toStdString());
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // argp and envp point into argv and env, which therefore stay alive until Run returns.
    std::vector<char *> argp;
    for (auto &a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    Display *x = g_x;
    Figures figures;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // In the child: 127 is the exit status if execve fails, and _exit skips the parent's
        // atexit handlers and stream flushes.
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    // Polls the screen every 2 ms for up to 20 s; the first-frame time counts from just before
    // fork.
    if (waitForFigure && x) {
        while (Clock::now() - start < std::chrono::seconds(20)) {
            if (GreenOnScreen(x)) {
                figures.firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                break;
            }
            usleep(2000);
        }
    }
    // The steady part leaves the first 5 s of start-up out.
    const auto steadyFrom = start + std::chrono::seconds(5);
    // CPU is sampled at 5 s and at g_seconds; for example 2.75 s of CPU over the 55 s between them
    // gives a steady 5%.
    std::this_thread::sleep_until(steadyFrom);
    const double cpuAtSteady = ProcessCpuSeconds(pid);
    const auto end = start + std::chrono::seconds(g_seconds);
    std::this_thread::sleep_until(end);
    const double cpuAtEnd = ProcessCpuSeconds(pid);
    const double steadySeconds = std::chrono::duration<double>(end - steadyFrom).count();

    // The child is asked to end only after the full window; wait4 reaps it and fills in its total
    // CPU time and peak resident size.
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                       + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    figures.cpuTotalPercent = 100.0 * cpu / wall;
    figures.cpuSteadyPercent = 100.0 * (cpuAtEnd - cpuAtSteady) / steadySeconds;
    // On Linux ru_maxrss is in KiB, so dividing by 1024 gives MiB.
    figures.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return figures;
}

void Report(benchmark::State &state, const Figures &f, bool againstEmpty)
{
    // With manual time, each iteration is reported as g_seconds long whatever its real duration.
    state.SetIterationTime(g_seconds);
    state.counters["cpu_total_%"] = f.cpuTotalPercent;
    state.counters["cpu_steady_%"] = f.cpuSteadyPercent;
    state.counters["peak_MiB"] = f.peakMiB;
    if (f.firstFrameMs >= 0)
        state.counters["first_frame_ms"] = f.firstFrameMs;
    if (againstEmpty) {
        state.counters["peak_over_empty_MiB"] = f.peakMiB - g_empty.peakMiB;
        state.counters["cpu_steady_over_empty_%"] = f.cpuSteadyPercent - g_empty.cpuSteadyPercent;
    }
}

void EmptyWindow(benchmark::State &state)
{
    for (auto _ : state) {
        g_empty = Run(SAVER_EMPTYWINDOW_PATH, {}, false);
        Report(state, g_empty, false);
    }
}

void Saver(benchmark::State &state, const char *path)
{
    // Each saver is started with /s and compared against g_empty.
    for (auto _ : state)
        Report(state, Run(path, {"/s"}, true), true);
}

} // namespace

// One iteration each, because a single run already lasts g_seconds.
BENCHMARK(EmptyWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Saver, nivalisx, NIVALISX_PATH)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
#ifdef NIVALIS_PATH
BENCHMARK_CAPTURE(Saver, nivalis, NIVALIS_PATH)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
#endif

int main(int argc, char **argv)
{
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        // --seconds=N is taken out of argv before the benchmark library parses the remaining
        // flags.
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            g_seconds = std::max(10, std::atoi(argv[i] + 10));
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());

    // Refuses to run outside the namespace that run.sh sets up, because the saver polls a network
    // address.
    if (std::getenv("NIVALIS_IN_NETNS") == nullptr) {
        std::fprintf(stderr, "run me through bench/run.sh: the saver may only poll inside a loopback-only namespace\n");
        return 2;
    }
    // Adds the address the fake server listens on to the loopback interface; any error text is
    // discarded.
    std::system("ip addr add 10.17.32.16/32 dev lo 2>/dev/null");
    FakeReadingServer server;
    if (!server.Start("10.17.32.16", readingprotocol::kServerPort)) {
        std::fprintf(stderr, "cannot stand up the fake reading server on 10.17.32.16:%u\n",
                     unsigned{readingprotocol::kServerPort});
        return 2;
    }
    // The reply carries the current local time in the protocol's format, followed by a fixed
    // temperature.
    server.SetReply(QDateTime::currentDateTime().toString("dd.MM.yyyy hh:mm:ss").toStdString() + " -12.3");
    VirtualDisplay display;
    QTemporaryDir config;
    if (!display.Ok() || !config.isValid()) {
        std::fprintf(stderr, "cannot start Xvfb or make a scratch folder\n");
        return 2;
    }
    g_display = &display;
    g_x = XOpenDisplay(display.Name().c_str());
    if (!g_x) {
        std::fprintf(stderr, "cannot connect to Xvfb at %s\n", display.Name().c_str());
        return 2;
    }
    g_config = &config;
    // The file lands under the folder that Run passes as HOME; TimeOut is set to 5.
    IniSettingsStore store(config.filePath(".config/Temper/Temper.ini"));
    store.Write(mPublic::kSectionSettings, "NumIP", "0");
    store.Write(mPublic::kSectionSettings, "TimeOut", "5");

    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    XCloseDisplay(g_x);
    // The number of requests the fake server answered shows whether the savers actually polled.
    std::fprintf(stderr, "requests answered by the fake server: %zu\n", server.Requests().size());
    return 0;
}
