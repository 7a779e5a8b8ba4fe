#include "SaverProgram.h"

#include "CommandLine.h"
#include "SaverSession.h"
#include "SaverSocket.h"
#include "frmSS.h"
#include "platform/QtPlatformChoice.h"
#include "platform/RuntimeDir.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace saverprogram {

namespace {

std::string HelpText(const std::string &name)
{
    const std::string pad(name.size(), ' ');
    return "usage: " + name
           + " [/s | /p WINDOW | /c]\n"
             "       "
           + pad
           + " [-root] [-window-id WINDOW]\n"
             "\n"
             "Shows the outdoor temperature that a reading server on UDP port 25002 holds, as a\n"
             "screen saver.\n"
             "\n"
             "  /s                 run full screen (so do no argument and any other text)\n"
             "  /p WINDOW          draw inside WINDOW (decimal or 0x-hex) as a preview\n"
             "  /c                 open the settings dialog\n"
             "  -root              draw on $XSCREENSAVER_WINDOW, else on the root window\n"
             "  -window-id WINDOW  draw on WINDOW\n"
             "  --help             print this text and exit\n"
             "  --version          print the version and exit\n"
             "\n"
             "With no argument and $XSCREENSAVER_WINDOW set, it draws on that window.\n"
             "On a Wayland desktop a full-screen run is a native Wayland window; the\n"
             "host-window runs draw through XWayland. A $QT_QPA_PLATFORM you set wins.\n"
             "Settings: ~/.config/Temper/Temper.ini. Exit status: 0 when a run ends, 1 when its\n"
             "socket cannot be opened, 2 without a display or with a window that is none.\n"
             "See nivalis(6).\n";
}

// --help and --version print to standard output and need no display; a text that
// could not be written (a full disk, a closed pipe) is no success.
int PrintInfo(commandline::InfoRequest request, const std::string &name)
{
    const std::string text =
        request == commandline::InfoRequest::Help ? HelpText(name) : name + " (Nivalis) " + NIVALIS_VERSION + "\n";
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

} // namespace

int Run(int argc, char **argv, const Variant &variant)
{
    const std::vector<std::string> rawArguments(argv + std::min(argc, 1), argv + argc);
    if (const commandline::InfoRequest request = commandline::Parse(rawArguments, {}).info;
        request != commandline::InfoRequest::None)
        return PrintInfo(request, variant.name.toStdString());

    // Qt drops the options of its own (-platform, -display) from the arguments only once
    // the application object exists; they name no host window, so the raw ones serve to
    // choose the platform it is made on.
    const std::string platform = qtplatform::Choose(
        commandline::Parse(rawArguments, qEnvironmentVariable("XSCREENSAVER_WINDOW").toStdString()),
        {qEnvironmentVariable("QT_QPA_PLATFORM").toStdString(), qEnvironmentVariable("WAYLAND_DISPLAY").toStdString(),
         qEnvironmentVariable("XDG_SESSION_TYPE").toStdString(), qEnvironmentVariable("DISPLAY").toStdString()});
    qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(platform));
    if (platform == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "%s: no X display (DISPLAY is not set)\n", qPrintable(variant.name));
        return 2;
    }

    runtimedir::EnsureSet();
    QApplication app(argc, argv);
    std::vector<std::string> arguments;
    for (const QString &argument : app.arguments().mid(1))
        arguments.push_back(argument.toStdString());
    const commandline::Options options =
        commandline::Parse(arguments, qEnvironmentVariable("XSCREENSAVER_WINDOW").toStdString());
    if (!options.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(variant.name), options.error.c_str());
        return 2;
    }

    std::unique_ptr<SaverSocket> ws;
    try {
        ws = variant.makeSocket();
    } catch (const SaverSocket::Failure &failure) {
        const SessionWindow::Failure shown = SaverSession::StartFailure(failure);
        frmSS::ShowFailure(variant.name, shown);
        return shown.status;
    }
    frmSS form(*ws, {variant.name, variant.requestTag, variant.policy});
    if (const std::optional<int> status = form.Load(options))
        return *status;
    return app.exec();
}

} // namespace saverprogram
