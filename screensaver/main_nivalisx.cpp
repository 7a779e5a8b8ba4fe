#include "SaverProgram.h"
#include "UdpSaverSocket.h"
#include "ReadingProtocol.h"

#include <string>

int main(int argc, char **argv)
{
    return saverprogram::Run(argc, argv,
                             {QStringLiteral("nivalisx"), std::string(readingprotocol::kTagNivalisX),
                              ReadingExchange::ErrorPolicy::KeepSocket,
                              [] { return std::make_unique<UdpSaverSocket>(); }});
}
