// A running full-screen saver is always ended by the user's input, whatever the window
// system: a key, a click, a movement of the pointer. The real nivalis on a private Xvfb
// (input through xdotool), and as a native Wayland client of a headless sway (a key
// through wtype's virtual keyboard, the pointer through `swaymsg seat - cursor`), where
// the figure is also checked on a screenshot of grim's.
//
// sway refuses to run as root, so it, the saver and the Wayland clients run as nobody,
// as tests that need another user do; the test itself talks to sway's IPC as root.
#include "OtherUser.h"
#include "Process.h"
#include "Wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::RunCommand;
using testsupport::VirtualDisplay;
using testsupport::WaitUntil;

namespace {

enum class Input { Key, Click, Move };

bool Installed(const std::string &program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// An image as grim writes it with -t ppm: a binary PPM ("P6", width, height, 255).
struct Picture {
    int width = 0;
    int height = 0;
    std::string rgb;

    static Picture FromPpm(const std::string &ppm)
    {
        Picture picture;
        std::istringstream in(ppm);
        std::string magic;
        int depth = 0;
        in >> magic >> picture.width >> picture.height >> depth;
        in.get();
        if (magic != "P6" || depth != 255 || !in)
            return {};
        picture.rgb = ppm.substr(static_cast<size_t>(in.tellg()));
        return picture;
    }
    long Count(unsigned char r, unsigned char g, unsigned char b) const
    {
        long count = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            count += static_cast<unsigned char>(rgb[i]) == r && static_cast<unsigned char>(rgb[i + 1]) == g
                     && static_cast<unsigned char>(rgb[i + 2]) == b;
        return count;
    }
    // Pixels of the label's default pure green.
    long Green() const { return Count(0, 255, 0); }
    // Width and height of the smallest box that holds every pure green pixel; 0 x 0 for none.
    std::pair<int, int> GreenBox() const
    {
        int left = width, right = -1, top = height, bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
                if (i + 2 < rgb.size() && rgb[i] == 0 && static_cast<unsigned char>(rgb[i + 1]) == 255
                    && rgb[i + 2] == 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        return right < 0 ? std::pair{0, 0} : std::pair{right - left + 1, bottom - top + 1};
    }
};

// A desktop the saver runs full screen on, with the means to send it input.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Empty when the desktop is up, else why the test cannot run here.
    virtual std::string Unavailable() const = 0;
    // The program's argv and environment for a run of the saver on this desktop.
    virtual std::vector<std::string> Command(const std::vector<std::string> &argv) const = 0;
    virtual std::map<std::string, std::string> Environment() const = 0;
    // The saver's window is shown full screen (on every output: count of them).
    virtual int FullScreenWindows() const = 0;
    virtual void Send(Input input) = 0;
    // How many moves end a run. X11 keeps the saver's old rule: the first move is the
    // pointer's resting place, only recorded. On Wayland the pointer's entering the
    // surface is that, and the first move is the user's.
    virtual int MovesToEnd() const = 0;
};

class X11Desktop : public Desktop {
public:
    explicit X11Desktop(const QString &home) : m_home(home)
    {
        if (m_display.Ok())
            setenv("DISPLAY", m_display.Name().c_str(), 1); // for xdotool
    }
    std::string Unavailable() const override
    {
        if (!m_display.Ok())
            return "Xvfb did not start";
        return Installed("xdotool") ? std::string() : "xdotool is not installed (scripts/deps.sh)";
    }
    std::vector<std::string> Command(const std::vector<std::string> &argv) const override { return argv; }
    std::map<std::string, std::string> Environment() const override
    {
        return {{"DISPLAY", m_display.Name()},
                {"WAYLAND_DISPLAY", ""},
                {"XDG_SESSION_TYPE", "x11"},
                {"QT_QPA_PLATFORM", ""},
                {"HOME", m_home.toStdString()},
                {"XDG_RUNTIME_DIR", m_home.toStdString()},
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_home.toStdString() + "/no-bus"}};
    }
    int FullScreenWindows() const override
    {
        const std::string windows = RunCommand("xdotool search --onlyvisible --class '^nivalis$' 2>/dev/null");
        int count = 0;
        std::istringstream lines(windows);
        for (std::string window; std::getline(lines, window);) {
            const std::string state =
                RunCommand("xprop -display " + m_display.Name() + " -id " + window + " _NET_WM_STATE 2>/dev/null");
            count += state.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
        }
        return count;
    }
    void Send(Input input) override
    {
        const char *arguments = input == Input::Key     ? "key --clearmodifiers space"
                                : input == Input::Click ? "click 1"
                                                        : "mousemove_relative --sync 3 0";
        ASSERT_EQ(std::system((std::string("xdotool ") + arguments + " >/dev/null 2>&1").c_str()), 0) << arguments;
    }
    int MovesToEnd() const override { return 2; }

private:
    QString m_home;
    VirtualDisplay m_display;
};

// A headless sway of 1280x720 with a pointer (virtual_pointer) and the test's own IPC.
class WaylandDesktop : public Desktop {
public:
    explicit WaylandDesktop(const QString &home) : m_home(home)
    {
        m_why = Missing();
        if (!m_why.empty())
            return;
        // sway's socket folder and everything the saver writes belong to nobody.
        RunCommand("chown -R " + std::to_string(testsupport::kOtherUserId) + ":"
                   + std::to_string(testsupport::kOtherGroupId) + " " + m_runtime.path().toStdString() + " "
                   + m_home.toStdString());
        const std::string config = m_runtime.filePath("sway.conf").toStdString();
        QFile file(QString::fromStdString(config));
        file.open(QIODevice::WriteOnly);
        file.write("output HEADLESS-1 resolution 1280x720 position 0 0\nxwayland disable\n");
        file.close();
        m_sway = std::make_unique<ChildProcess>(
            AsOtherUser({"sway", "-c", config}),
            std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", m_runtime.path().toStdString()},
                                               {"HOME", m_home.toStdString()},
                                               {"WLR_BACKENDS", "headless"},
                                               {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                               {"WLR_RENDERER", "pixman"},
                                               {"WAYLAND_DISPLAY", ""},
                                               {"DISPLAY", ""}},
            m_runtime.filePath("sway.log").toStdString());
        if (!WaitUntil([&] { return FindSockets(); }, 10s)) {
            m_why = "sway did not start: " + m_sway->Errors();
            return;
        }
        m_pointer = std::make_unique<ChildProcess>(AsOtherUser({VIRTUAL_POINTER_PATH}), Environment());
        if (!WaitUntil([&] { return Sway("-t get_inputs").find("\"pointer\"") != std::string::npos; }, 5s))
            m_why = "sway took no virtual pointer: " + m_pointer->Errors();
    }
    std::string Unavailable() const override { return m_why; }
    std::vector<std::string> Command(const std::vector<std::string> &argv) const override { return AsOtherUser(argv); }
    std::map<std::string, std::string> Environment() const override
    {
        // As a Wayland desktop starts its programs: no X display, the variable the
        // user's shell exports on sway left unset, the saver finding Wayland by itself.
        return {{"XDG_RUNTIME_DIR", m_runtime.path().toStdString()},
                {"WAYLAND_DISPLAY", m_socket},
                {"XDG_SESSION_TYPE", "wayland"},
                {"DISPLAY", ""},
                {"QT_QPA_PLATFORM", ""},
                {"HOME", m_home.toStdString()},
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_home.toStdString() + "/no-bus"}};
    }
    int FullScreenWindows() const override
    {
        // swaymsg's tree: each view's properties, one per line.
        std::istringstream tree(Sway("-t get_tree"));
        int count = 0;
        bool saver = false;
        for (std::string line; std::getline(tree, line);) {
            if (line.find("\"app_id\":") != std::string::npos)
                saver = line.find("\"nivalis\"") != std::string::npos;
            if (saver && line.find("\"fullscreen_mode\": 1") != std::string::npos) {
                ++count;
                saver = false;
            }
        }
        return count;
    }
    void Send(Input input) override
    {
        switch (input) {
        case Input::Key:
            // wtype's keyboard comes into being with the call. A key typed in the very
            // instant the keyboard appears can be lost in Qt's Wayland plugin together
            // with the keyboard's arrival, so the keyboard is there a moment first, as a
            // real one always is.
            ASSERT_EQ(Run("wtype -s 300 a -s 300"), 0);
            break;
        case Input::Click:
            Sway("seat - cursor press button1");
            Sway("seat - cursor release button1");
            break;
        case Input::Move: Sway("seat - cursor move 3 0"); break;
        }
    }
    int MovesToEnd() const override { return 1; }

    std::string Sway(const std::string &arguments) const
    {
        return RunCommand("SWAYSOCK=" + m_ipc + " swaymsg " + arguments + " 2>&1");
    }
    // A screenshot of one output.
    Picture Shot(const std::string &output) const
    {
        return Picture::FromPpm(RunCommand(Prefix() + "grim -t ppm -o " + output + " - 2>/dev/null"));
    }
    int Run(const std::string &command) const { return std::system((Prefix() + command + " >/dev/null 2>&1").c_str()); }

private:
    static std::string Missing()
    {
        if (std::string(VIRTUAL_POINTER_PATH).empty())
            return "built without wayland-client (libwayland-dev), which virtual_pointer needs";
        for (const char *program : {"sway", "swaymsg", "wtype", "grim", "setpriv"}) {
            if (!Installed(program))
                return std::string(program) + " is not installed (scripts/deps.sh)";
        }
        if (std::string why = testsupport::WhyNoOtherUser(); !why.empty())
            return "sway refuses to run as root and " + why;
        return {};
    }
    static std::vector<std::string> AsOtherUser(const std::vector<std::string> &argv)
    {
        // ChildProcess takes a path, not a name to look up.
        std::vector<std::string> command{
            RunCommand("command -v setpriv | tr -d '\\n'"), "--reuid=" + std::to_string(testsupport::kOtherUserId),
            "--regid=" + std::to_string(testsupport::kOtherGroupId), "--clear-groups", "--"};
        command.insert(command.end(), argv.begin(), argv.end());
        return command;
    }
    std::string Prefix() const
    {
        return "XDG_RUNTIME_DIR=" + m_runtime.path().toStdString() + " WAYLAND_DISPLAY=" + m_socket + " ";
    }
    bool FindSockets()
    {
        const QDir folder(m_runtime.path());
        const QStringList sockets = folder.entryList({QStringLiteral("wayland-*")}, QDir::System);
        const QStringList ipc = folder.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
        for (const QString &socket : sockets) {
            if (!socket.endsWith(QLatin1String(".lock")))
                m_socket = socket.toStdString();
        }
        if (!ipc.isEmpty())
            m_ipc = folder.filePath(ipc.first()).toStdString();
        return !m_socket.empty() && !m_ipc.empty();
    }

    QString m_home;
    QTemporaryDir m_runtime;
    std::string m_why;
    std::string m_socket;
    std::string m_ipc;
    std::unique_ptr<ChildProcess> m_sway;
    std::unique_ptr<ChildProcess> m_pointer;
};

enum class System { X11, Wayland };

struct ExitCase {
    const char *name;
    System system;
    Input input;
};

// No age message in place of the figure while a test looks at it.
bool WriteSettingsWithoutAgeMessage(const QTemporaryDir &home)
{
    QDir().mkpath(home.filePath(".config/Temper"));
    QFile settings(home.filePath(".config/Temper/Temper.ini"));
    return settings.open(QIODevice::WriteOnly) && settings.write("[SSaver]\nViewDiffTime=0\n") > 0;
}

class SaverInputExit : public ::testing::TestWithParam<ExitCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(WriteSettingsWithoutAgeMessage(m_home));
        if (GetParam().system == System::X11)
            m_desktop = std::make_unique<X11Desktop>(m_home.path());
        else
            m_desktop = std::make_unique<WaylandDesktop>(m_home.path());
        if (const std::string why = m_desktop->Unavailable(); !why.empty())
            GTEST_SKIP() << why;
    }

    QTemporaryDir m_home;
    std::unique_ptr<Desktop> m_desktop;
};

TEST_P(SaverInputExit, FullScreenRunEndsOnTheInput)
{
    const ExitCase &c = GetParam();
    if (c.system == System::Wayland) {
        // The pointer rests on the screen before the saver comes up under it.
        static_cast<WaylandDesktop &>(*m_desktop).Sway("seat - cursor set 640 360");
    }
    ChildProcess saver(m_desktop->Command({NIVALIS_PATH, "/s"}), m_desktop->Environment());
    ASSERT_TRUE(WaitUntil([&] { return m_desktop->FullScreenWindows() == 1; }, 10s))
        << "no full-screen saver window: " << saver.Errors();
    // Long enough for the pointer's arrival under the window and a refocus tick.
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(saver.Running()) << "the saver ended before any input: " << saver.Errors();

    const int sends = c.input == Input::Move ? m_desktop->MovesToEnd() : 1;
    for (int i = 1; i < sends; ++i) {
        m_desktop->Send(c.input);
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(saver.Running()) << "the pointer's resting place is only recorded";
    }
    m_desktop->Send(c.input);
    EXPECT_EQ(saver.WaitExit(5s), std::optional<int>(0)) << "the input did not end the saver";
}

INSTANTIATE_TEST_SUITE_P(, SaverInputExit,
                         ::testing::Values(ExitCase{"X11Key", System::X11, Input::Key},
                                           ExitCase{"X11Click", System::X11, Input::Click},
                                           ExitCase{"X11Move", System::X11, Input::Move},
                                           ExitCase{"WaylandKey", System::Wayland, Input::Key},
                                           ExitCase{"WaylandClick", System::Wayland, Input::Click},
                                           ExitCase{"WaylandMove", System::Wayland, Input::Move}),
                         [](const ::testing::TestParamInfo<ExitCase> &info) { return info.param.name; });

class SaverOnWayland : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(WriteSettingsWithoutAgeMessage(m_home));
        m_desktop = std::make_unique<WaylandDesktop>(m_home.path());
        if (const std::string why = m_desktop->Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        m_desktop->Sway("seat - cursor set 640 360");
    }

    // The size of the figure's box of green pixels on the first output once a run is up,
    // with the run's locale changed as given. The box, not the count of pixels: the figure
    // lands at a random place, and where text falls between pixels the count of fully green
    // ones changes by a few percent, as much as a comma's tail would.
    std::pair<int, int> FigureIn(const std::map<std::string, std::string> &locale)
    {
        std::map<std::string, std::string> environment = m_desktop->Environment();
        for (const auto &[name, value] : locale)
            environment[name] = value;
        ChildProcess saver(m_desktop->Command({NIVALIS_PATH, "/s"}), environment);
        if (!WaitUntil([&] { return m_desktop->FullScreenWindows() == 1; }, 10s))
            return {-1, -1};
        // The box once it is there and two shots agree: a loaded machine may show the
        // surface a while after sway took it.
        std::pair<int, int> last{-1, -1};
        std::pair<int, int> shown{0, 0};
        WaitUntil(
            [&] {
                shown = m_desktop->Shot("HEADLESS-1").GreenBox();
                const bool steady = shown.first > 0 && shown == last;
                last = shown;
                return steady;
            },
            10s);
        return shown;
    }

    QTemporaryDir m_home;
    std::unique_ptr<WaylandDesktop> m_desktop;
};

// A second output, as a laptop with a monitor: each output's workspace has a saver
// window full screen, and input over the other output's window ends the run as well.
TEST_F(SaverOnWayland, CoversEveryOutputAndEndsOnInputOverTheSecond)
{
    m_desktop->Sway("create_output");
    ASSERT_TRUE(
        WaitUntil([&] { return m_desktop->Sway("-t get_outputs").find("HEADLESS-2") != std::string::npos; }, 5s));
    m_desktop->Sway("output HEADLESS-2 resolution 800x600 position 1280 0");

    ChildProcess saver(m_desktop->Command({NIVALIS_PATH, "/s"}), m_desktop->Environment());
    ASSERT_TRUE(WaitUntil([&] { return m_desktop->FullScreenWindows() == 2; }, 10s))
        << "not every output has a full-screen saver window: " << saver.Errors() << m_desktop->Sway("-t get_tree");
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(saver.Running()) << saver.Errors();

    m_desktop->Sway("seat - cursor set 1500 300");
    EXPECT_EQ(saver.WaitExit(5s), std::optional<int>(0)) << "a move onto the second output did not end the saver";
}

// The figure is the one the saver shows everywhere: in the users' comma locale, where
// the suite runs this a second time, the same figure as in C, the point and all. A comma's
// tail reaches below the digits' baseline, which the box's height shows; a pixel either way
// is where the text fell between pixels.
TEST_F(SaverOnWayland, FigureInTheUsersLocaleIsTheOneOfC)
{
    const auto [widthInC, heightInC] = FigureIn({{"LC_ALL", "C.UTF-8"}, {"LANG", "C.UTF-8"}});
    const auto [width, height] = FigureIn({});
    ASSERT_GT(widthInC, 100) << "no green figure in C";
    ASSERT_GT(heightInC, 20) << "no green figure in C";
    EXPECT_NEAR(width, widthInC, 2);
    EXPECT_NEAR(height, heightInC, 1);
}

} // namespace
