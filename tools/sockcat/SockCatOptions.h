#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks sockcat to do.
struct SockCatOptions {
    // --help and --version ask for a text instead of a connection.
    enum class Action { Run, Help, Version };

    Action action = Action::Run;
    bool udp = false;
    bool listen = false;
    bool echo = false;
    QString host;
    int port = 0;

    // nullopt with a reason in *error when the arguments do not make a command.
    static std::optional<SockCatOptions> Parse(const QStringList &arguments, QString *error);
    static QString Usage();
    // Usage() and what each option does, for --help.
    static QString Help();
};
