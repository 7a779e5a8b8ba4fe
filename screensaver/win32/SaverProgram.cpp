#include "SaverProgram.h"

#include "CommandLine.h"
#include "RegistrySettingsStore.h"
#include "SaverSession.h"
#include "SaverSocket.h"
#include "UserLocale.h"
#include "WideText.h"
#include "frmSS.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace saverprogram {

namespace {

// The arguments after the program's path, as the C runtime split the command line for a
// Unicode entry point (the rules of CommandLineToArgvW, without loading the shell).
std::vector<std::string> Arguments()
{
    std::vector<std::string> arguments;
    for (int i = 1; __wargv && i < __argc; ++i)
        arguments.push_back(Narrow(__wargv[i]));
    return arguments;
}

} // namespace

int Run(HINSTANCE instance, const Variant &variant)
{
    // Windows hosts know no X screen savers: there is no window in the environment.
    const commandline::Options options = commandline::Parse(Arguments(), {});
    if (!options.error.empty()) {
        std::fwprintf(stderr, L"%ls: %ls\n", variant.name.c_str(), Widen(options.error).c_str());
        return 2;
    }

    std::unique_ptr<SaverSocket> ws;
    try {
        ws = variant.makeSocket(instance);
    } catch (const SaverSocket::Failure &failure) {
        const SessionWindow::Failure shown = SaverSession::StartFailure(failure);
        frmSS::ShowFailure(variant.name, shown);
        return shown.status;
    }
    RegistrySettingsStore store;
    frmSS form(*ws, store, UserLocaleInfo(), {variant.name, variant.requestTag, variant.policy, instance, {}});
    if (const std::optional<int> status = form.Load(options))
        return *status;

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

} // namespace saverprogram
