// The real saver programs under a private Xvfb, inside the loopback-only namespace, with
// a fake reading server standing on the built-in address 10.17.32.16.
#include "CoreQt.h"
#include "FakeReadingServer.h"
#include "IniSettingsStore.h"
#include "SettingsKeys.h"
#include "mPublic.h"
#include "Process.h"
#include "Wait.h"

#include <QDateTime>
#include <QLocale>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sstream>

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::FakeReadingServer;
using testsupport::RunCommand;
using testsupport::VirtualDisplay;
using testsupport::WaitUntil;

namespace {

const std::string kServerAddress = "10.17.32.16";

struct Program {
    const char *name;
    const char *path;
    std::string request;
};

std::vector<Program> Programs()
{
    std::vector<Program> programs{{"nivalisx", NIVALISX_PATH, "txScr_X 1.06\xC4"}};
#ifdef NIVALIS_PATH
    programs.push_back({"nivalis", NIVALIS_PATH, "txScr_A 1.06\xAD"});
#endif
    return programs;
}

class SaverEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Inside the namespace the address can be put on loopback; it may be there from
        // an earlier test already.
        RunCommand("ip addr add " + kServerAddress + "/32 dev lo 2>/dev/null");
        ASSERT_TRUE(server.Start(kServerAddress, 25002)) << "cannot stand up the fake server";
        ASSERT_TRUE(display.Ok()) << "Xvfb did not start";
        setenv("DISPLAY", display.Name().c_str(), 1); // for xdotool
        x = XOpenDisplay(display.Name().c_str());
        ASSERT_NE(x, nullptr);
        ASSERT_TRUE(config.isValid());
        IniSettingsStore store = Store();
        store.Write(mPublic::kSectionSettings, "NumIP", "0");
        store.Write(mPublic::kSectionSettings, "TimeOut", "5");
        served = QDateTime::currentDateTime();
        reply = served.toString("dd.MM.yyyy hh:mm:ss").toStdString() + " -12.3\r";
        server.SetReply(reply);
    }
    void TearDown() override
    {
        if (x)
            XCloseDisplay(x);
    }

    IniSettingsStore Store() const { return IniSettingsStore(config.filePath(".config/Temper/Temper.ini")); }
    QString Stored(const char *key) const { return coreqt::ToQt(Store().Read(mPublic::kSectionSettings, key, {})); }
    // The stored reading as the program reads it back: the suite also runs in a comma
    // locale, where the program writes "-12,3".
    std::optional<double> StoredTemperature() const
    {
        return mPublic::LocReal(Stored("Temper").toStdString(), coreqt::ToLocaleInfo(QLocale()));
    }

    std::map<std::string, std::string> Environment(const std::string &saverWindow = {}) const
    {
        return {{"DISPLAY", display.Name()},
                {"HOME", config.path().toStdString()},
                {"XDG_RUNTIME_DIR", config.path().toStdString()},
                // A run without XDG_RUNTIME_DIR makes its own folder in the temporary one:
                // a private one, not the machine's /tmp, where one of the same name may
                // belong to someone else (to real root, when the suite runs as root of a
                // user namespace).
                {"TMPDIR", config.path().toStdString()},
                {"XSCREENSAVER_WINDOW", saverWindow},
                {"QT_QPA_PLATFORM", ""},
                // No session bus of the machine is reachable from the test.
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + config.filePath("no-bus").toStdString()}};
    }

    std::string Shot(const std::string &name)
    {
        // The locale in the name: the same test runs at once in the users' locale.
        const std::string png = std::string(SHOT_DIR) + "/" + name + "-" + QLocale().name().toStdString() + ".png";
        RunCommand("import -display " + display.Name() + " -window root " + png);
        return png;
    }
    // Pixels of the label's default pure green on the whole screen.
    long GreenPixels()
    {
        const std::string raw = RunCommand("import -display " + display.Name() + " -window root -depth 8 rgb:-");
        long green = 0;
        for (size_t i = 0; i + 2 < raw.size(); i += 3)
            green += raw[i] == 0 && static_cast<unsigned char>(raw[i + 1]) == 255 && raw[i + 2] == 0;
        return green;
    }

    // Width of the smallest box that holds every green pixel on the screen, 0 for none.
    int GreenWidth()
    {
        const std::string raw = RunCommand("import -display " + display.Name() + " -window root -depth 8 rgb:-");
        const int width = DisplayWidth(x, DefaultScreen(x));
        int left = width;
        int right = -1;
        for (size_t i = 0; i + 2 < raw.size(); i += 3) {
            if (raw[i] == 0 && static_cast<unsigned char>(raw[i + 1]) == 255 && raw[i + 2] == 0) {
                const int column = static_cast<int>((i / 3) % static_cast<size_t>(width));
                left = std::min(left, column);
                right = std::max(right, column);
            }
        }
        return right < left ? 0 : right - left + 1;
    }

    // The figure's width once it is on the screen and has stopped changing: a loaded
    // machine may paint it a while after the reading was stored. 0 when none came.
    int ShownGreenWidth()
    {
        int last = -1;
        int shown = 0;
        WaitUntil(
            [&] {
                shown = GreenWidth();
                const bool steady = shown > 0 && shown == last;
                last = shown;
                return steady;
            },
            10s);
        return shown;
    }

    // The display as two monitors side by side, 960 pixels wide each, the left one primary.
    void SplitIntoTwoMonitors()
    {
        ASSERT_EQ(std::system(("xrandr --display " + display.Name()
                               + " --setmonitor left 960/254x1080/286+0+0 screen >/dev/null 2>&1 && xrandr --display "
                               + display.Name() + " --setmonitor right 960/254x1080/286+960+0 none >/dev/null 2>&1")
                                  .c_str()),
                  0);
    }

    void XDoTool(const std::string &arguments)
    {
        ASSERT_EQ(std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()), 0) << arguments;
    }

    Window MakeWindow(int width, int height)
    {
        const Window w =
            XCreateSimpleWindow(x, DefaultRootWindow(x), 40, 40, width, height, 0, 0, WhitePixel(x, DefaultScreen(x)));
        XMapWindow(x, w);
        XSync(x, False);
        return w;
    }
    // The one child window that the saver put into the parent, as xwininfo reports it.
    std::optional<Window> EmbeddedChild(Window parent)
    {
        const std::string tree =
            RunCommand("xwininfo -display " + display.Name() + " -children -id " + std::to_string(parent));
        const size_t children = tree.find("1 child:");
        if (children == std::string::npos)
            return std::nullopt;
        const size_t id = tree.find("0x", children);
        if (id == std::string::npos)
            return std::nullopt;
        return static_cast<Window>(std::stoul(tree.substr(id), nullptr, 16));
    }
    QSize Size(Window w)
    {
        Window root;
        int px, py;
        unsigned width = 0, height = 0, border, depth;
        XGetGeometry(x, w, &root, &px, &py, &width, &height, &border, &depth);
        return QSize(static_cast<int>(width), static_cast<int>(height));
    }

    FakeReadingServer server;
    VirtualDisplay display;
    Display *x = nullptr;
    QTemporaryDir config;
    QDateTime served;
    std::string reply;
};

TEST_F(SaverEndToEnd, FullScreenShowsTheServedReadingStoresItAndEndsOnAMouseMove)
{
    for (const Program &program : Programs()) {
        SCOPED_TRACE(program.name);
        const size_t before = server.Requests().size();
        ChildProcess saver({program.path, "/s"}, Environment());
        ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() > before; }, 10s)) << "no request came";
        EXPECT_EQ(server.Requests()[before], program.request);
        ASSERT_TRUE(WaitUntil([&] { return StoredTemperature() == -12.3; }, 10s))
            << "the reply was not taken: " << Stored("Temper").toStdString();
        std::this_thread::sleep_for(500ms);
        Shot(std::string("saver_fullscreen_") + program.name);
        EXPECT_GT(GreenPixels(), 2000) << "no green figure on the screen";
        EXPECT_TRUE(saver.Running());

        XDoTool("mousemove --sync 200 200");
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(saver.Running()) << "the first position seen only records it";
        XDoTool("mousemove --sync 600 400");
        EXPECT_EQ(saver.WaitExit(5s), std::optional<int>(0));
        EXPECT_EQ(Stored("Date"), served.toString("dd.MM.yyyy"));
        EXPECT_EQ(Stored("Time"), served.toString("h:mm"));
        EXPECT_EQ(StoredTemperature(), -12.3);
        Store().Write(mPublic::kSectionSettings, "Temper", "0");
    }
}

// What a user of a desktop sees beyond the figure: no task-bar entry for the saver, the
// stored transparency applied, and a key ending it even when another window has taken
// the focus (the keyboard is grabbed).
TEST_F(SaverEndToEnd, FullScreenStaysOffTheTaskbarIsTranslucentAndEndsOnAKeyWhateverHasTheFocus)
{
    Store().Write(mPublic::kSectionSSaver, "SSTrans", "20");
    const Window other = MakeWindow(200, 100);
    for (const Program &program : Programs()) {
        SCOPED_TRACE(program.name);
        const size_t before = server.Requests().size();
        ChildProcess saver({program.path, "/s"}, Environment());
        ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() > before; }, 10s)) << "no request came";
        std::string window;
        ASSERT_TRUE(WaitUntil(
            [&] {
                window = RunCommand(std::string("xdotool search --onlyvisible --class '^") + program.name
                                    + "$' 2>/dev/null | head -n 1");
                return !window.empty();
            },
            5s));
        window.erase(window.find_last_not_of('\n') + 1);
        const std::string properties =
            RunCommand("xprop -display " + display.Name() + " -id " + window + " _NET_WM_STATE _NET_WM_WINDOW_OPACITY");
        EXPECT_NE(properties.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << properties;
        EXPECT_NE(properties.find("_NET_WM_STATE_FULLSCREEN"), std::string::npos) << properties;
        // 20 % transparency is alpha 204 of 255, as a fraction of 0xffffffff.
        EXPECT_NE(properties.find("= 3435973836"), std::string::npos) << properties;

        std::this_thread::sleep_for(500ms);
        XSetInputFocus(x, other, RevertToParent, CurrentTime);
        XSync(x, False);
        XDoTool("key --clearmodifiers space");
        EXPECT_EQ(saver.WaitExit(5s), std::optional<int>(0)) << "a key did not end the saver";
    }
}

// Two monitors side by side on one X screen, as RandR reports a laptop with a second
// display: the figure stays on the primary one, the other is covered in the background
// colour, both take the stored transparency, and input there ends the saver too.
TEST_F(SaverEndToEnd, SecondMonitorIsCoveredInTheBackgroundColour)
{
    SplitIntoTwoMonitors();
    // Background dark blue: 0x400000 in the store's blue-green-red order.
    Store().Write(mPublic::kSectionSSaver, "SSBCol", "4194304");
    Store().Write(mPublic::kSectionSSaver, "SSTrans", "20");
    for (const Program &program : Programs()) {
        SCOPED_TRACE(program.name);
        ChildProcess saver({program.path, "/s"}, Environment());
        ASSERT_TRUE(WaitUntil([&] { return StoredTemperature() == -12.3; }, 10s));

        // A loaded machine may paint a while after the reading was stored.
        long rightOther = -1;
        long leftGreen = 0;
        WaitUntil(
            [&] {
                const std::string raw =
                    RunCommand("import -display " + display.Name() + " -window root -depth 8 rgb:-");
                if (raw.size() != size_t{1920} * 1080 * 3)
                    return false;
                rightOther = 0;
                leftGreen = 0;
                for (size_t i = 0; i + 2 < raw.size(); i += 3) {
                    const bool right = (i / 3) % 1920 >= 960;
                    const bool blue = raw[i] == 0 && raw[i + 1] == 0 && static_cast<unsigned char>(raw[i + 2]) == 0x40;
                    const bool green = raw[i] == 0 && static_cast<unsigned char>(raw[i + 1]) == 255 && raw[i + 2] == 0;
                    rightOther += right && !blue;
                    leftGreen += !right && green;
                }
                return rightOther == 0 && leftGreen > 2000;
            },
            10s);
        Shot(std::string("saver_two_monitors_") + program.name);
        EXPECT_EQ(rightOther, 0) << "the second monitor is not all background colour";
        EXPECT_GT(leftGreen, 2000) << "no figure on the primary monitor";

        // Xvfb has no compositor to show it, but every top-level window carries the
        // opacity: 20 % transparency is alpha 204 of 255, as a fraction of 0xffffffff.
        std::istringstream windows(RunCommand(std::string("xdotool search --onlyvisible --maxdepth 1 --class '^")
                                              + program.name + "$' 2>/dev/null"));
        int count = 0;
        for (std::string window; std::getline(windows, window); ++count) {
            const std::string opacity =
                RunCommand("xprop -display " + display.Name() + " -id " + window + " _NET_WM_WINDOW_OPACITY");
            EXPECT_NE(opacity.find("= 3435973836"), std::string::npos) << window << ": " << opacity;
        }
        EXPECT_EQ(count, 2) << "one window per monitor";

        XDoTool("mousemove --sync 1400 500");
        std::this_thread::sleep_for(300ms);
        XDoTool("mousemove --sync 1500 600");
        EXPECT_EQ(saver.WaitExit(5s), std::optional<int>(0)) << "input on the second monitor did not end it";
        Store().Write(mPublic::kSectionSettings, "Temper", "0");
    }
}

// A host that gives the saver the root window gives it every monitor at once: the figure
// there is as large as a full-screen run shows it, not scaled up by the desktop's width
// over the primary screen's.
TEST_F(SaverEndToEnd, RootWindowOverTwoMonitorsShowsTheFigureAtItsFullScreenSize)
{
    SplitIntoTwoMonitors();
    int width[2] = {0, 0};
    const std::vector<std::string> runs[2] = {{NIVALISX_PATH, "/s"}, {NIVALISX_PATH, "-root"}};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(runs[run][1]);
        ChildProcess saver(runs[run], Environment());
        ASSERT_TRUE(WaitUntil([&] { return StoredTemperature() == -12.3; }, 10s));
        width[run] = ShownGreenWidth();
        saver.Signal(SIGTERM);
        EXPECT_EQ(saver.WaitExit(5s), std::optional<int>(0));
        Store().Write(mPublic::kSectionSettings, "Temper", "0");
    }
    ASSERT_GT(width[0], 100) << "no figure in the full-screen run";
    EXPECT_NEAR(width[1], width[0], 2) << "the figure on the root window has another size";
}

// The window repaints only where the figure was and is; a narrower figure, and the
// jump to a new place every ten seconds, must still leave nothing of the old one.
TEST_F(SaverEndToEnd, NarrowerFigureAndTheJumpLeaveNoTraceOfTheOldOne)
{
    for (const Program &program : Programs()) {
        SCOPED_TRACE(program.name);
        server.SetReply(served.toString("dd.MM.yyyy hh:mm:ss").toStdString() + " -88.8\r");
        ChildProcess saver({program.path, "/s"}, Environment());
        ASSERT_TRUE(WaitUntil([&] { return StoredTemperature() == -88.8; }, 10s));
        const int wide = ShownGreenWidth();
        ASSERT_GT(wide, 100) << "no figure on the screen";

        // The next poll, 5 s on, brings a narrower figure ("+1.0" after "-88.8"). What
        // stayed of the wider one would widen the green box back to its old width.
        server.SetReply(served.toString("dd.MM.yyyy hh:mm:ss").toStdString() + " 1\r");
        ASSERT_TRUE(WaitUntil([&] { return StoredTemperature() == 1.0; }, 10s));
        int narrow = 0;
        EXPECT_TRUE(WaitUntil(
            [&] {
                narrow = GreenWidth();
                return narrow > 0 && narrow < wide - 40;
            },
            5s))
            << "a trace of the wider figure stayed: " << narrow << " of " << wide << " pixels wide";
        std::this_thread::sleep_for(10s);
        EXPECT_GT(GreenWidth(), 0);
        EXPECT_LE(GreenWidth(), narrow) << "a trace stayed where the figure was before its jump";
        Shot(std::string("saver_after_jump_") + program.name);
        saver.Signal(SIGTERM);
        EXPECT_EQ(saver.WaitExit(5s), std::optional<int>(0));
        Store().Write(mPublic::kSectionSettings, "Temper", "0");
    }
}

TEST_F(SaverEndToEnd, PreviewEmbedsIntoTheGivenWindowIgnoresInputAndFollowsItsParent)
{
    const Window parent = MakeWindow(320, 200);
    ChildProcess saver({NIVALISX_PATH, "/p", std::to_string(parent)}, Environment());
    std::optional<Window> child;
    ASSERT_TRUE(WaitUntil([&] { return (child = EmbeddedChild(parent)).has_value(); }, 10s))
        << "the saver did not embed";
    EXPECT_TRUE(WaitUntil([&] { return Size(*child) == QSize(320, 200); }, 5s));
    ASSERT_TRUE(WaitUntil([&] { return StoredTemperature() == -12.3; }, 10s));
    Shot("saver_preview");

    XDoTool("mousemove --sync 100 100");
    XDoTool("mousemove --sync 150 120 click 1 key a");
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(saver.Running()) << "input ended a preview";

    XResizeWindow(x, parent, 400, 300);
    XSync(x, False);
    EXPECT_TRUE(WaitUntil([&] { return Size(*child) == QSize(400, 300); }, 5s))
        << "the saver did not follow its parent";

    server.SetReply({}); // from here only the unload steps can store the reading
    Store().Write(mPublic::kSectionSettings, "Temper", "0");
    XDestroyWindow(x, parent);
    XSync(x, False);
    EXPECT_EQ(saver.WaitExit(5s), std::optional<int>(0));
    EXPECT_EQ(StoredTemperature(), -12.3) << "the unload steps did not write the reading";
}

// Started as mate-screensaver starts a saver: without XDG_RUNTIME_DIR, and with no
// XDG_CONFIG_HOME although the session has one (here: one the saver must not follow).
TEST_F(SaverEndToEnd, HostWindowFromTheEnvironmentEndsThroughTheUnloadStepsOnSigterm)
{
    const std::string log = config.filePath("host-stderr.txt").toStdString();
    for (const Program &program : Programs()) {
        SCOPED_TRACE(program.name);
        const Window host = MakeWindow(640, 360);
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", host);
        std::map<std::string, std::string> env = Environment(hex);
        env["XDG_RUNTIME_DIR"] = "";
        env["XDG_CONFIG_HOME"] = config.filePath("session-config").toStdString();
        ChildProcess saver({program.path}, env, log);
        ASSERT_TRUE(WaitUntil([&] { return EmbeddedChild(host).has_value(); }, 10s));
        ASSERT_TRUE(WaitUntil([&] { return StoredTemperature() == -12.3; }, 10s));

        server.SetReply({}); // from here only the unload steps can store the reading
        Store().Write(mPublic::kSectionSettings, "Temper", "0");
        saver.Signal(SIGTERM);
        EXPECT_EQ(saver.WaitExit(5s), std::optional<int>(0));
        EXPECT_EQ(StoredTemperature(), -12.3);
        const std::string errors = RunCommand("cat " + log);
        EXPECT_EQ(errors.find("XDG_RUNTIME_DIR"), std::string::npos) << errors;
        XDestroyWindow(x, host);
        server.SetReply(reply);
    }
}

TEST_F(SaverEndToEnd, SettingsModeKeepsPollingBehindTheDialogAndUnloadsWhenItCloses)
{
    ChildProcess saver({NIVALISX_PATH, "/c"}, Environment());
    ASSERT_TRUE(WaitUntil([&] { return StoredTemperature() == -12.3; }, 10s))
        << "no reply was handled while the dialog was open";
    std::string dialog;
    ASSERT_TRUE(WaitUntil(
        [&] {
            dialog = RunCommand("xdotool search --onlyvisible --class nivalisx 2>/dev/null | head -n 1");
            return !dialog.empty();
        },
        10s));
    dialog.erase(dialog.find_last_not_of('\n') + 1);
    Shot("saver_settings");
    EXPECT_TRUE(saver.Running());

    server.SetReply({}); // from here only the unload steps can store the reading
    Store().Write(mPublic::kSectionSettings, "Temper", "0");
    XDoTool("windowfocus --sync " + dialog + " key Escape");
    EXPECT_EQ(saver.WaitExit(5s), std::optional<int>(0));
    EXPECT_EQ(StoredTemperature(), -12.3) << "closing the dialog did not run the unload steps";
}

// Without a display only --help and --version, as the whole first argument, succeed:
// they print and end; every other line still needs the display.
TEST(SaverWithoutDisplay, HelpAndVersionPrintAndEndAndNothingElseDoes)
{
    for (const Program &program : Programs()) {
        const std::string run = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ") + program.path;
        const std::string name = program.name;
        EXPECT_EQ(RunCommand(run + " --version; echo status=$?"),
                  name + " (Nivalis) " + NIVALIS_VERSION + "\nstatus=0\n");
        const std::string help = RunCommand(run + " --help 2>&1; echo status=$?");
        EXPECT_EQ(help.rfind("usage: " + name + " [/s | /p WINDOW | /c]\n", 0), 0u) << help;
        EXPECT_NE(help.find("nivalis(6)"), std::string::npos) << help;
        EXPECT_TRUE(help.ends_with("\nstatus=0\n")) << help;
        const std::string saver = RunCommand(run + " /s --help 2>&1; echo status=$?");
        EXPECT_NE(saver.find("no X display"), std::string::npos) << saver;
        EXPECT_TRUE(saver.ends_with("status=2\n")) << saver;
        EXPECT_EQ(RunCommand(run + " --help >/dev/full 2>&1; echo status=$?"), "status=1\n");
    }
}

TEST_F(SaverEndToEnd, WindowThatIsNoWindowIsAClearErrorWithStatusTwo)
{
    const std::string log = config.filePath("stderr.txt").toStdString();
    const std::vector<std::vector<std::string>> lines{
        {NIVALISX_PATH, "/p", "0x7ffffff0"},
        {NIVALISX_PATH, "-window-id", "nowhere"},
        {NIVALISX_PATH, "/p"},
    };
    for (const auto &line : lines) {
        ChildProcess saver(line, Environment(), log);
        EXPECT_EQ(saver.WaitExit(10s), std::optional<int>(2)) << line.back();
        const std::string text = RunCommand("cat " + log);
        EXPECT_NE(text.find("window"), std::string::npos) << text;
    }
}

} // namespace
