#include "SaverProgram.h"
#include "UdpSaverSocket.h"
#include "mPublic.h"

#include <string>

int main(int argc, char **argv)
{
    return SaverProgram::Run(argc, argv,
                             {QStringLiteral("nivalisx"), std::string(mPublic::TagNivalisX),
                              ReadingExchange::ErrorPolicy::KeepSocket,
                              [] { return std::make_unique<UdpSaverSocket>(); }});
}
