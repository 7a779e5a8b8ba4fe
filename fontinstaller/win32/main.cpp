#include "WindowsFontPlatform.h"
#include "frmMain.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    WindowsFontPlatform platform;
    return frmMain(platform).Load();
}
