// The system's own saver is held off while nivalis runs full screen, and given back after:
// the X screen-saver extension's suspension, watched on a private Xvfb whose built-in
// saver is set to start after one idle second; and the Inhibit on the session's
// org.freedesktop.ScreenSaver service, answered by a fake service on a private bus.
#include "platform/ScreenSaverFlag.h"
#include "platform/X11Connection.h"
#include "Process.h"
#include "Wait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::ReportingDaemon;
using testsupport::VirtualDisplay;
using testsupport::WaitUntil;

namespace {

const QString kServiceName = QStringLiteral("org.freedesktop.ScreenSaver");

// What a desktop's screen-saver service would do with the calls: hand out a cookie for
// each Inhibit and take it back with UnInhibit. Lives on a thread of its own so that the
// saver's blocking calls from the test's thread get their answers.
class FakeScreenSaverService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    struct Call {
        std::string member;
        std::string application;
        std::string reason;
        uint cookie = 0;
    };

    std::vector<Call> Calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back({"Inhibit", application.toStdString(), reason.toStdString(), 4711});
        return 4711;
    }
    void UnInhibit(uint cookie)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back({"UnInhibit", {}, {}, cookie});
    }

private:
    std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// A private session bus: dbus-daemon with a minimal configuration on a socket in a
// scratch folder.
class PrivateBus {
public:
    PrivateBus()
    {
        if (!m_dir.isValid())
            return;
        const std::string config = m_dir.filePath(QStringLiteral("bus.conf")).toStdString();
        std::ofstream(config) << "<busconfig><type>session</type>"
                              << "<listen>unix:path=" << m_dir.filePath(QStringLiteral("bus")).toStdString()
                              << "</listen><auth>EXTERNAL</auth>"
                              << "<policy context=\"default\"><allow user=\"*\"/><allow send_destination=\"*\"/>"
                              << "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";
        m_daemon.emplace(
            std::vector<std::string>{"dbus-daemon", "--nofork", "--config-file=" + config, "--print-address={fd}"},
            false);
    }
    std::string Address() const { return m_daemon ? m_daemon->Report() : std::string(); }

private:
    QTemporaryDir m_dir;
    std::optional<ReportingDaemon> m_daemon;
};

// Both the X server and the bus are the test's own; the saver's code reaches them through
// $DISPLAY and $DBUS_SESSION_BUS_ADDRESS, set before anything connects.
class Platform : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        m_display = new VirtualDisplay;
        m_bus = new PrivateBus;
        if (m_display->Ok())
            setenv("DISPLAY", m_display->Name().c_str(), 1);
        if (!m_bus->Address().empty())
            setenv("DBUS_SESSION_BUS_ADDRESS", m_bus->Address().c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete m_bus;
        delete m_display;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_display->Ok()) << "Xvfb did not start";
        ASSERT_FALSE(m_bus->Address().empty()) << "dbus-daemon did not start";
        m_x = XOpenDisplay(m_display->Name().c_str());
        ASSERT_NE(m_x, nullptr);
    }
    void TearDown() override
    {
        if (m_x)
            XCloseDisplay(m_x);
    }

    // The built-in saver's state: ScreenSaverOn once it has started.
    int SaverState()
    {
        XScreenSaverInfo info{};
        XScreenSaverQueryInfo(m_x, DefaultRootWindow(m_x), &info);
        return info.state;
    }

    static VirtualDisplay *m_display;
    static PrivateBus *m_bus;
    Display *m_x = nullptr;
};

VirtualDisplay *Platform::m_display = nullptr;
PrivateBus *Platform::m_bus = nullptr;

TEST_F(Platform, XServerSaverIsHeldOffWhileRunningAndStartsAgainAfter)
{
    int eventBase = 0;
    int errorBase = 0;
    ASSERT_TRUE(XScreenSaverQueryExtension(m_x, &eventBase, &errorBase));
    XSetScreenSaver(m_x, 1, 0, DontPreferBlanking, AllowExposures);
    XForceScreenSaver(m_x, ScreenSaverReset);
    XSync(m_x, False);
    // Without the saver's flag the server's own saver starts after its idle second.
    ASSERT_TRUE(WaitUntil([&] { return SaverState() == ScreenSaverOn; }, 5s)) << "the server's saver never started";

    X11Connection connection;
    ASSERT_TRUE(connection.IsOpen());
    ScreenSaverFlag flag(connection);
    XForceScreenSaver(m_x, ScreenSaverReset);
    XSync(m_x, False);
    flag.SetActive(false);
    XSync(connection.XDisplay(), False);
    std::this_thread::sleep_for(3s);
    EXPECT_NE(SaverState(), ScreenSaverOn) << "the server's saver started while the saver ran";

    flag.SetActive(true);
    XSync(connection.XDisplay(), False);
    EXPECT_TRUE(WaitUntil([&] { return SaverState() == ScreenSaverOn; }, 5s))
        << "the server's saver was not given back";
}

TEST_F(Platform, SessionServiceIsInhibitedWhileRunningAndReleasedAfter)
{
    X11Connection connection;
    ScreenSaverFlag flag(connection);

    // No desktop service on the bus: nothing to call, and nothing waits for one.
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    ASSERT_FALSE(bus.interface()->isServiceRegistered(kServiceName));
    const auto before = std::chrono::steady_clock::now();
    flag.SetActive(false);
    flag.SetActive(true);
    // Generous bound: it only has to tell an answered check from a wait for the bus's
    // own 25 s call timeout, even on a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 8s);

    QThread serviceThread;
    serviceThread.start();
    auto *service = new FakeScreenSaverService;
    service->moveToThread(&serviceThread);
    QDBusConnection desktop =
        QDBusConnection::connectToBus(QString::fromStdString(m_bus->Address()), QStringLiteral("desktop"));
    ASSERT_TRUE(desktop.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), service,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerService(kServiceName));

    flag.SetActive(false);
    flag.SetActive(false); // already inhibited: no second cookie
    flag.SetActive(true);
    flag.SetActive(true); // already released
    const std::vector<FakeScreenSaverService::Call> calls = service->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].member, "Inhibit");
    EXPECT_EQ(calls[0].application, "nivalis");
    EXPECT_FALSE(calls[0].reason.empty());
    EXPECT_EQ(calls[1].member, "UnInhibit");
    EXPECT_EQ(calls[1].cookie, 4711u) << "the cookie of the Inhibit was not handed back";

    desktop.unregisterService(kServiceName);
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    QMetaObject::invokeMethod(service, &QObject::deleteLater);
    serviceThread.quit();
    serviceThread.wait();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "SaverPlatformTest.moc"
