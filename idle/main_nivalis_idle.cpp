// nivalis-idle: starts the Nivalis saver full screen when the user of this desktop
// session has been idle for a while. See nivalis-idle(1).
#include "Duration.h"
#include "SaverHost.h"
#include "SaverLauncher.h"
#include "WatchLoop.h"
#include "WaylandIdle.h"
#include "X11Idle.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include <limits.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

using namespace idlewatch;

namespace {

constexpr std::chrono::seconds kDefaultIdle{5 * 60};
// The session has no means to tell idleness (GNOME's compositor): trying again will not
// help, and the user unit does not.
constexpr int kNoIdleSource = 3;

const char kUsage[] = "Usage: nivalis-idle [--after DURATION] [--saver PROGRAM]\n"
                      "Starts the Nivalis screen saver (nivalis /s) when you have been idle for DURATION.\n"
                      "\n"
                      "  --after DURATION  idle time before the saver starts: seconds (300) or with a unit\n"
                      "                    (90s, 5m); 5 minutes when not given\n"
                      "  --saver PROGRAM   the saver to run with /s; the nivalis installed beside this\n"
                      "                    program, else the one in $PATH, when not given\n"
                      "  --help            show this help and end\n"
                      "  --version         show the version and end\n"
                      "\n"
                      "Idle time comes from the Wayland compositor (ext-idle-notify-v1 or\n"
                      "org_kde_kwin_idle), else from the X server. Ends at once when xscreensaver,\n"
                      "mate-screensaver or xfce4-screensaver runs: they start Nivalis themselves.\n";

int UsageError(const std::string &message)
{
    std::cerr << "nivalis-idle: " << message << "\nTry 'nivalis-idle --help'.\n";
    return 2;
}

// The nivalis beside this program when there is one (an installation, or a build
// folder), else the name for $PATH.
std::string DefaultSaver()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string path(self, static_cast<size_t>(length));
        path = path.substr(0, path.rfind('/') + 1) + "nivalis";
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return "nivalis";
}

} // namespace

int main(int argc, char **argv)
{
    std::chrono::seconds after = kDefaultIdle;
    std::string saverProgram;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::string value;
        bool hasValue = false;
        std::string option = argument;
        if (const size_t equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            option = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            hasValue = true;
        }
        if (option == "--help" && !hasValue) {
            std::cout << kUsage;
            return 0;
        }
        if (option == "--version" && !hasValue) {
            std::cout << "nivalis-idle " << NIVALIS_VERSION << "\n";
            return 0;
        }
        if (option == "--after" || option == "--saver") {
            if (!hasValue) {
                if (i + 1 >= argc)
                    return UsageError(option + " needs a value");
                value = argv[++i];
            }
            if (option == "--saver") {
                if (value.empty())
                    return UsageError("--saver needs a program");
                saverProgram = value;
                continue;
            }
            const ParsedDuration parsed = ParseDuration(value);
            if (!parsed.value)
                return UsageError("--after: " + parsed.error);
            after = *parsed.value;
            continue;
        }
        return UsageError("unknown argument \"" + argument + "\"");
    }
    if (saverProgram.empty())
        saverProgram = DefaultSaver();

    if (const std::string host = RunningSaverHost("/proc", getuid()); !host.empty()) {
        std::cerr << "nivalis-idle: " << host
                  << " runs in this session and starts Nivalis itself when it is chosen there; nothing to do\n";
        return 0;
    }

    // The termination signals are read in the loop, so the saver is stopped with the
    // watcher (systemctl --user stop) instead of being left on the screen.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGHUP);
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    const int signalFd = signalfd(-1, &ending, SFD_CLOEXEC);
    if (signalFd < 0) {
        std::perror("nivalis-idle: signalfd");
        return 1;
    }

    const auto afterMs = std::chrono::duration_cast<std::chrono::milliseconds>(after);
    std::unique_ptr<IIdleSource> source;
    std::string why;
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    const char *x11 = std::getenv("DISPLAY");
    if (wayland != nullptr && *wayland != '\0') {
        // A Wayland session's X server (XWayland) sees only its own clients' input, so it
        // is no measure of the user's idleness: no fall back to it.
        bool offersNoIdle = false;
        auto idle = WaylandIdle::Connect(afterMs, why, offersNoIdle);
        if (!idle) {
            std::cerr << "nivalis-idle: " << why << "\n";
            return offersNoIdle ? kNoIdleSource : 1;
        }
        std::cerr << "nivalis-idle: watching " << idle->Protocol() << " for " << after.count()
                  << " s of idleness; the saver is " << saverProgram << "\n";
        source = std::move(idle);
    } else if (x11 != nullptr && *x11 != '\0') {
        source = X11Idle::Connect(afterMs, why);
        if (!source) {
            std::cerr << "nivalis-idle: " << why << "\n";
            return 1;
        }
        std::cerr << "nivalis-idle: watching the X server for " << after.count() << " s of idleness; the saver is "
                  << saverProgram << "\n";
    } else {
        std::cerr << "nivalis-idle: no desktop session to watch: neither WAYLAND_DISPLAY nor DISPLAY is set\n";
        return 1;
    }

    SaverLauncher saver({saverProgram, "/s"}, std::cerr);
    return RunWatch(*source, saver, signalFd);
}
