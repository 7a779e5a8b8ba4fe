#include "SaverProgram.h"
#include "WsaSaverSocket.h"
#include "ReadingProtocol.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    return saverprogram::Run(instance, {L"NivalisX", std::string(readingprotocol::kTagNivalisX),
                                        ReadingExchange::ErrorPolicy::KeepSocket,
                                        [](HINSTANCE i) { return std::make_unique<WsaSaverSocket>(i); }});
}
