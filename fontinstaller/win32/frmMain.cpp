#include "frmMain.h"

#include "EmbeddedFonts.h"
#include "FontInstaller.h"
#include "WideText.h"

#include <windows.h>

frmMain::frmMain(FontPlatform &platform) : m_platform(platform) {}

int frmMain::Load()
{
    FontInstaller installer(m_platform, embeddedfonts::All());
    const FontInstaller::Outcome outcome = installer.Run();
    // OK only, no icon, the program's title; the W call keeps the Russian text
    // right on any system code page.
    MessageBoxW(nullptr, BoxText(outcome.message).c_str(), kTitle, MB_OK | MB_SETFOREGROUND);
    return outcome.installed ? 0 : 1;
}

std::wstring frmMain::BoxText(const std::string &message)
{
    std::wstring text;
    for (const wchar_t c : Widen(message)) {
        if (c == L'\n')
            text += L'\r';
        text += c;
    }
    return text;
}
