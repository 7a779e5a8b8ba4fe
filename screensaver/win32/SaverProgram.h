#pragma once

#include "ReadingExchange.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

class SaverSocket;

// What Nivalis.scr and NivalisX.scr share around their window: the command line as
// Windows hosts pass it, the settings in the registry, the user's Region formats, the
// load handler and the message loop. They differ only in the socket.
namespace saverprogram {

struct Variant {
    std::wstring name;
    std::string requestTag;
    ReadingExchange::ErrorPolicy policy;
    // Throws SaverSocket::Failure when the socket library cannot start.
    std::function<std::unique_ptr<SaverSocket>(HINSTANCE)> makeSocket;
};

int Run(HINSTANCE instance, const Variant &variant);

} // namespace saverprogram
