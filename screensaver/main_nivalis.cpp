#include "ControlSaverSocket.h"
#include "SaverProgram.h"
#include "mPublic.h"

#include <string>

int main(int argc, char **argv)
{
    return SaverProgram::Run(argc, argv,
                             {QStringLiteral("nivalis"), std::string(mPublic::TagNivalis),
                              ReadingExchange::ErrorPolicy::Rebind,
                              [] { return std::make_unique<ControlSaverSocket>(); }});
}
