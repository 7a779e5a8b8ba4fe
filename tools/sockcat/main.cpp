#include "SockCat.h"
#include "SockCatOptions.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

// Standard error carries sockcat's own one-line report and nothing else: the
// toolkit's notes about its environment are dropped, its real failures kept.
void QuietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "sockcat: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(QuietMessages);
    // The Socket control is a widget, but sockcat shows nothing: no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QString error;
    const auto options = SockCatOptions::Parse(app.arguments().mid(1), &error);
    if (!options) {
        std::fprintf(stderr, "sockcat: %s\n%s", error.toLocal8Bit().constData(),
                     SockCatOptions::Usage().toLocal8Bit().constData());
        return 2;
    }
    if (options->action != SockCatOptions::Action::Run) {
        const QString text = options->action == SockCatOptions::Action::Help
                                 ? SockCatOptions::Help()
                                 : QStringLiteral("sockcat (Nivalis) %1\n").arg(QLatin1String(NIVALIS_VERSION));
        std::fputs(text.toLocal8Bit().constData(), stdout);
        // A text that could not be written (a full disk, a closed pipe) is no success.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    SockCat cat(*options);
    QTimer::singleShot(0, &cat, &SockCat::Start);
    return app.exec();
}
