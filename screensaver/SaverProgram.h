#pragma once

#include "ReadingExchange.h"

#include <QString>

#include <functional>
#include <string>
#include <memory>

class SaverSocket;

// What nivalis and nivalisx share around their window: the command line, the X11
// platform, the load handler and the event loop. They differ only in the socket.
namespace saverprogram {

struct Variant {
    QString name;
    std::string requestTag;
    ReadingExchange::ErrorPolicy policy;
    // Made once the application object exists. Throws SaverSocket::Failure when the
    // socket library cannot start.
    std::function<std::unique_ptr<SaverSocket>()> makeSocket;
};

int Run(int argc, char **argv, const Variant &variant);

} // namespace saverprogram
