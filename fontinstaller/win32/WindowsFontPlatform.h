#pragma once

#include "FontPlatform.h"

#include <string>

// The installer's operations on Windows, for the current user alone, so that no
// administrator rights are needed (Windows 10 1809 and later): the files go to
// %LOCALAPPDATA%\Microsoft\Windows\Fonts, each is named in the user's own Fonts key
// so it is there again after the next sign-in, AddFontResourceW gives it to the
// running session, and WM_FONTCHANGE goes to every top-level window.
class WindowsFontPlatform final : public FontPlatform {
public:
    // The user's fonts folder; a test passes a folder of its own instead.
    explicit WindowsFontPlatform(std::wstring fontsFolder = {});

    Folder FontsFolder() override;
    std::string WriteFile(const std::string &path, std::span<const unsigned char> data) override;
    int RegisterFont(const std::string &path) override;
    void AnnounceFontChange(const std::string &folder) override;

    // Where the user's fonts are named for the next sign-in.
    static const wchar_t *const kFontsKey;

private:
    std::wstring m_fontsFolder;
};
