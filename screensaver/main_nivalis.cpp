#include "DriverSaverSocket.h"
#include "EventLoopFactory.h"
#include "SaverProgram.h"
#include "ReadingProtocol.h"

#include <string>

int main(int argc, char **argv)
{
    return saverprogram::Run(argc, argv,
                             {QStringLiteral("nivalis"), std::string(readingprotocol::kTagNivalis),
                              ReadingExchange::ErrorPolicy::Rebind, [] {
                                  // The socket library runs on Qt's loop, the one this program runs.
                                  qtbridge::UseQtEventLoop();
                                  return std::make_unique<DriverSaverSocket>();
                              }});
}
