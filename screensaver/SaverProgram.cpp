#include "SaverProgram.h"

#include "CommandLine.h"
#include "SaverSocket.h"
#include "frmSS.h"
#include "platform/RuntimeDir.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace SaverProgram {

int Run(int argc, char **argv, const Variant &variant)
{
    // Embedding into a host's window and the screen-saver extension are X11 things; on a
    // Wayland desktop the saver runs through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "%s: no X display (DISPLAY is not set)\n", qPrintable(variant.Name));
        return 2;
    }

    RuntimeDir::EnsureSet();
    QApplication app(argc, argv);
    std::vector<std::string> arguments;
    for (const QString &argument : app.arguments().mid(1))
        arguments.push_back(argument.toStdString());
    const CommandLine::Options options =
        CommandLine::Parse(arguments, qEnvironmentVariable("XSCREENSAVER_WINDOW").toStdString());
    if (!options.Error.empty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(variant.Name), options.Error.c_str());
        return 2;
    }

    const std::unique_ptr<SaverSocket> ws = variant.MakeSocket();
    frmSS form(*ws, {variant.Name, variant.RequestTag, variant.Policy});
    if (const std::optional<int> status = form.Load(options))
        return *status;
    return app.exec();
}

} // namespace SaverProgram
