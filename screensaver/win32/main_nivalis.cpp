#include "DriverSaverSocket.h"
#include "SaverProgram.h"
#include "ReadingProtocol.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    return saverprogram::Run(instance, {L"Nivalis", std::string(readingprotocol::kTagNivalis),
                                        ReadingExchange::ErrorPolicy::Rebind,
                                        [](HINSTANCE) { return std::make_unique<DriverSaverSocket>(); }});
}
