#include "EmbeddedFonts.h"
#include "UserFontsFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <X11/Xlib.h>

#include <bitset>
#include <vector>

namespace {

using LetterfallProgram = UserFontsFolder;

// Runs a helper to its end; an empty result means it failed or hung.
QString RunTool(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return tool.exitCode() == 0 ? QString::fromUtf8(tool.readAllStandardOutput()).trimmed() : QString();
}

// How many keys the X server holds down now, or -1 without a server. A key the test
// leaves down autorepeats into the next program that takes the keyboard.
int KeysHeldDown()
{
    ::Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return -1;
    char keys[32];
    XQueryKeymap(display, keys);
    XCloseDisplay(display);
    int down = 0;
    for (const char byte : keys)
        down += static_cast<int>(std::bitset<8>(static_cast<unsigned char>(byte)).count());
    return down;
}

// The real program on the suite's X server: it installs, shows its one box and
// waits there until the user, here the test, dismisses it.
TEST_F(LetterfallProgram, InstallsShowsItsBoxAndEndsWhenDismissed)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the suite runs under scripts/with-xvfb)";

    QProcess letterfall;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    letterfall.setProcessEnvironment(env);
    letterfall.start(QStringLiteral(LETTERFALL_EXECUTABLE), {});
    ASSERT_TRUE(letterfall.waitForStarted(10000)) << letterfall.errorString().toStdString();

    const QString window = RunTool(QStringLiteral("xdotool"),
                                   {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--pid"), QString::number(letterfall.processId()),
                                    QStringLiteral("--name"), QStringLiteral("^Letterfall$")},
                                   30000)
                               .section(QLatin1Char('\n'), 0, 0);
    if (window.isEmpty()) {
        letterfall.kill();
        letterfall.waitForFinished();
        FAIL() << "no window titled Letterfall appeared; program output: "
               << letterfall.readAllStandardError().toStdString();
    }
    // The box holds the program until it is answered.
    EXPECT_FALSE(letterfall.waitForFinished(300));
    EXPECT_EQ(letterfall.state(), QProcess::Running);

    // Return presses the box's only button. The box gets the focus first and the key goes
    // through XTEST without a target window: with "key --window", xdotool looks the window
    // up again before the release, fails once the box has closed, and leaves Return held
    // down on the server, where it autorepeats into whatever test comes next.
    RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, 10000);
    RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}, 10000);
    if (!letterfall.waitForFinished(15000)) {
        letterfall.kill();
        letterfall.waitForFinished();
        FAIL() << "letterfall did not end after its box was dismissed";
    }
    EXPECT_EQ(KeysHeldDown(), 0) << "the test left a key held down on the server";
    EXPECT_EQ(letterfall.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(letterfall.exitCode(), 0) << letterfall.readAllStandardError().toStdString();

    for (const embeddedfonts::EmbeddedFont &font : embeddedfonts::All()) {
        QFile installed(FontsDir() + QLatin1Char('/') + QString::fromUtf8(font.fileName));
        ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << font.fileName;
        EXPECT_EQ(installed.readAll(), QByteArray(reinterpret_cast<const char *>(font.data.data()),
                                                  static_cast<qsizetype>(font.data.size())))
            << font.fileName;
    }
}

// Without a display it installs nothing and says so; --help and --version, only as the
// whole first argument, print and end without one.
TEST_F(LetterfallProgram, WithoutADisplayOnlyHelpAndVersionSucceedAndNothingIsInstalled)
{
    struct Case {
        QStringList args;
        int status;
        QByteArray output;
    };
    const std::vector<Case> cases = {
        {{}, 2, ""},
        {{"--version"}, 0, "letterfall (Nivalis) " NIVALIS_VERSION "\n"},
        {{"--help"}, 0, "usage: letterfall\n"},
        {{"-v", "--help"}, 2, ""},
        {{"--help=all"}, 2, ""},
    };
    for (const Case &c : cases) {
        QProcess letterfall;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        letterfall.setProcessEnvironment(env);
        letterfall.start(QStringLiteral(LETTERFALL_EXECUTABLE), c.args);
        ASSERT_TRUE(letterfall.waitForFinished(15000));
        const std::string args = c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(letterfall.exitStatus(), QProcess::NormalExit) << args << ": it crashed";
        EXPECT_EQ(letterfall.exitCode(), c.status) << args;
        const QByteArray out = letterfall.readAllStandardOutput();
        const QByteArray err = letterfall.readAllStandardError();
        if (c.status == 0) {
            EXPECT_TRUE(out.startsWith(c.output)) << args << ": " << out.toStdString();
            EXPECT_TRUE(err.isEmpty()) << args << ": " << err.toStdString();
        } else {
            EXPECT_TRUE(out.isEmpty()) << args << ": " << out.toStdString();
            EXPECT_TRUE(err.contains("no display")) << args << ": " << err.toStdString();
        }
        EXPECT_TRUE(QDir(FontsDir()).entryList(QDir::Files).isEmpty()) << args;
    }
}

} // namespace
