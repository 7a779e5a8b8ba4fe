#include "SockCatOptions.h"

namespace {

std::optional<int> ParsePort(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

std::optional<SockCatOptions> SockCatOptions::Parse(const QStringList &arguments, QString *error)
{
    SockCatOptions options;
    // Taken only as the whole first argument, as users try them next to a manual page;
    // anywhere else they are unknown options like any other.
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--help")) {
        options.action = Action::Help;
        return options;
    }
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--version")) {
        options.action = Action::Version;
        return options;
    }
    QStringList positional;
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("-u"))
            options.udp = true;
        else if (argument == QLatin1String("-l"))
            options.listen = true;
        else if (argument == QLatin1String("-e"))
            options.echo = true;
        else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1)
            return *error = QStringLiteral("unknown option %1").arg(argument), std::nullopt;
        else
            positional.append(argument);
    }
    if (options.echo && !options.listen)
        return *error = QStringLiteral("-e needs -l"), std::nullopt;
    if (positional.size() != (options.listen ? 1 : 2))
        return *error = QStringLiteral("wrong number of arguments"), std::nullopt;
    if (!options.listen)
        options.host = positional.takeFirst();
    const auto port = ParsePort(positional.first());
    if (!port || (*port == 0 && !options.listen))
        return *error = QStringLiteral("bad port %1").arg(positional.first()), std::nullopt;
    options.port = *port;
    return options;
}

QString SockCatOptions::Usage()
{
    return QStringLiteral("usage: sockcat [-u] HOST PORT\n"
                          "       sockcat [-u] -l PORT [-e]\n");
}

QString SockCatOptions::Help()
{
    return Usage()
           + QStringLiteral("\n"
                            "Sends standard input to HOST:PORT over TCP and prints what the peer sends.\n"
                            "\n"
                            "  -u         UDP: each line of input is one datagram\n"
                            "  -l PORT    listen on PORT on all addresses (TCP: one connection)\n"
                            "  -e         with -l: send everything received back to its sender\n"
                            "  --help     print this text and exit\n"
                            "  --version  print the version and exit\n"
                            "\n"
                            "Exit status: 0 when the exchange is over, 1 on a socket error, 2 on a wrong\n"
                            "command line. See sockcat(1).\n");
}
