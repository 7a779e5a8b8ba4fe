#include "ControlSaverSocket.h"
#include "SaverProgram.h"
#include "mPublic.h"

int main(int argc, char **argv)
{
    return SaverProgram::Run(argc, argv,
                             {QStringLiteral("nivalis"), mPublic::TagNivalis,
                              ReadingExchange::ErrorPolicy::Rebind,
                              [] { return std::make_unique<ControlSaverSocket>(); }});
}
